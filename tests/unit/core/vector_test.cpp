#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/hash_map.h"
#include "core/string.h"
#include "core/type_name.h"
#include "core/vector.h"
#include "fatal_capture.h"

namespace {

std::vector<int> Contents(const Vector<int>& v) {
  std::vector<int> out;
  for (int x : v) out.push_back(x);
  return out;
}

Vector<int> Numbers(int n) {
  Vector<int> v;
  for (int i = 0; i < n; ++i) v.Append(i);
  return v;
}

struct Layout {
  int32_t start, capacity;
};

void ExpectLayout(const Vector<int>& v, Layout expected) {
  EXPECT_EQ(v.Start(), expected.start);
  EXPECT_EQ(v.Capacity(), expected.capacity);
}

// Counts live instances, to see that the vector owns its elements.
struct Tracked {
  static int live;
  int value;
  Tracked(int v = -1) : value(v) { ++live; }
  Tracked(const Tracked& o) : value(o.value) { ++live; }
  ~Tracked() { --live; }
};
int Tracked::live = 0;

TEST(Vector, AppendGrowsByHalfAndPlacesElementsAQuarterIn) {
  // After 1..7 appends. The sixth finds the free slot in front.
  const Layout expected[] = {{0, 1}, {0, 3}, {0, 3}, {1, 6}, {1, 6}, {0, 6}, {1, 10}};
  Vector<int> v;
  for (int i = 0; i < 7; ++i) {
    v.Append(i);
    SCOPED_TRACE(i + 1);
    ExpectLayout(v, expected[i]);
  }
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// 8 elements in a block of 12 from slot 2, then the first 4 removed: the
// remaining 4 sit in slots 6..9.
Vector<int> BackHeavy() {
  Vector<int> v;
  v.Reserve(8);
  for (int i = 0; i < 8; ++i) v.Append(i);
  for (int i = 0; i < 4; ++i) v.Remove(0);
  return v;
}

TEST(Vector, ReserveAndRemoveLayout) {
  Vector<int> v;
  v.Reserve(8);
  ExpectLayout(v, {2, 12});
  v = BackHeavy();
  ExpectLayout(v, {6, 12});
  EXPECT_EQ(Contents(v), (std::vector<int>{4, 5, 6, 7}));
  // Removing in the back half closes the gap from behind.
  v.Remove(3);
  ExpectLayout(v, {6, 12});
  EXPECT_EQ(Contents(v), (std::vector<int>{4, 5, 6}));
}

TEST(Vector, InsertMovesTheCheaperSide) {
  struct Case {
    int32_t index;
    Layout after;
    std::vector<int> contents;
  } cases[] = {
      // More free room in front (6) than half of all free slots (4): start
      // steps back instead of moving the elements.
      {0, {5, 12}, {99, 4, 5, 6, 7}},
      {2, {5, 12}, {4, 5, 99, 6, 7}},
      {4, {5, 12}, {4, 5, 6, 7, 99}},
      {-3, {5, 12}, {99, 4, 5, 6, 7}},  // clamped to 0
      {50, {5, 12}, {4, 5, 6, 7, 99}},  // clamped to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Vector<int> v = BackHeavy();
    const int* elements[4];
    for (int i = 0; i < 4; ++i) elements[i] = &v[i];
    v.Insert(c.index, 99);
    ExpectLayout(v, c.after);
    EXPECT_EQ(Contents(v), c.contents);
    // The elements themselves never move.
    for (int i = 0, j = 0; i < v.Count(); ++i) {
      if (v[i] == 99) continue;
      EXPECT_EQ(&v[i], elements[j++]);
    }
  }
  // Little room in front: the tail moves back and start stays.
  Vector<int> v;
  v.Reserve(8);
  for (int i = 0; i < 6; ++i) v.Append(i);
  v.Insert(0, 99);
  ExpectLayout(v, {2, 12});
  EXPECT_EQ(Contents(v), (std::vector<int>{99, 0, 1, 2, 3, 4, 5}));
}

TEST(Vector, InsertIntoFullBlockGrows) {
  Vector<int> v = Numbers(3);  // 3 of 3 slots
  v.Insert(1, 99);             // reserve(4): 6 slots from 1
  ExpectLayout(v, {1, 6});
  EXPECT_EQ(Contents(v), (std::vector<int>{0, 99, 1, 2}));
}

TEST(Vector, ReserveMovesShrinksOrKeeps) {
  Vector<int> v = BackHeavy();  // 4 elements from slot 6 of 12
  v.Reserve(8);                 // would run past the end: centred
  ExpectLayout(v, {2, 12});
  v.Reserve(8);
  ExpectLayout(v, {2, 12});
  v.Reserve(2);  // never below the count, nothing moves
  ExpectLayout(v, {2, 12});
  EXPECT_EQ(Contents(v), (std::vector<int>{4, 5, 6, 7}));

  struct Case {
    int32_t count;
    Layout after;
  } cases[] = {
      {600, {150, 900}},    // more than 500 and under a quarter: shrinks
      {1000, {250, 1500}},
      {1125, {750, 4500}},  // exactly a quarter: kept
      {400, {750, 4500}},   // 500 or fewer: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Vector<int> big;
    big.SetCount(3000);
    ExpectLayout(big, {750, 4500});
    big[c.count - 1] = 7;
    big.SetCount(c.count);
    ExpectLayout(big, c.after);
    EXPECT_EQ(big.Count(), c.count);
    EXPECT_EQ(big[c.count - 1], 7);
  }
}

TEST(Vector, ResetLaysOutTheBlockWithoutContents) {
  Vector<int> v;
  v.Reset(1);
  ExpectLayout(v, {1, 6});
  v.Reset(10);
  ExpectLayout(v, {5, 20});
  v.Append(1);
  v.Append(2);
  v.Reset(4);  // fits: centred in the same block
  ExpectLayout(v, {8, 20});
  EXPECT_EQ(v.Count(), 0);
  v.Reset(20);
  ExpectLayout(v, {0, 20});
}

TEST(Vector, SetCountCreatesAndDestroysAtTheEnd) {
  {
    Vector<Tracked> v;
    v.SetCount(3);
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(v[2].value, -1);
    v[0].value = 10;
    v.SetCount(1);
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(v[0].value, 10);
    v.Append(Tracked(5));
    v.Remove(0);
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(v[0].value, 5);
    v.SetCount(-4);
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.Capacity(), 0);
    v.SetCount(2);
  }
  EXPECT_EQ(Tracked::live, 0);  // the destructor destroys the rest
  Vector<int> ints;
  ints.SetCount(4);
  EXPECT_EQ(Contents(ints), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Vector, Swap) {
  struct Case {
    int32_t i, j;
    bool ok;
    std::vector<int> contents;
  } cases[] = {
      {0, 2, true, {2, 1, 0}}, {2, 1, true, {0, 2, 1}}, {1, 1, false, {0, 1, 2}},
      {-1, 0, false, {0, 1, 2}}, {0, 3, false, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Vector<int> v = Numbers(3);
    EXPECT_EQ(v.Swap(c.i, c.j), c.ok) << c.i << "," << c.j;
    EXPECT_EQ(Contents(v), c.contents) << c.i << "," << c.j;
  }
}

TEST(Vector, RotateLeft) {
  struct Case {
    int count;
    int32_t k;
    std::vector<int> contents;
  } cases[] = {
      {5, 1, {1, 2, 3, 4, 0}}, {5, 7, {2, 3, 4, 0, 1}}, {5, 5, {0, 1, 2, 3, 4}},
      {5, 0, {0, 1, 2, 3, 4}}, {5, -2, {0, 1, 2, 3, 4}}, {1, 3, {0}}, {0, 1, {}},
  };
  for (const Case& c : cases) {
    Vector<int> v = Numbers(c.count);
    v.RotateLeft(c.k);
    EXPECT_EQ(Contents(v), c.contents) << c.count << " by " << c.k;
  }
}

TEST(Vector, SortReordersPointersOnly) {
  Vector<int> v;
  for (int x : {5, 3, 9, 1, 3}) v.Append(x);
  std::vector<const int*> before;
  for (const int& x : v) before.push_back(&x);
  v.Sort([](const int& a, const int& b) { return a - b; });
  EXPECT_EQ(Contents(v), (std::vector<int>{1, 3, 3, 5, 9}));
  // Same addresses in the new order; the equal 3s keep theirs.
  std::vector<const int*> after;
  for (const int& x : v) after.push_back(&x);
  EXPECT_EQ(after, (std::vector<const int*>{before[3], before[1], before[4], before[0], before[2]}));
}

// Every length around the merge runs' powers of two, with many equal keys:
// the order is the standard stable sort's, equal elements in their order.
TEST(Vector, SortIsStableAtEveryLength) {
  for (int n : {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 257}) {
    Vector<int> v;
    std::vector<std::pair<int, int>> expected;  // (key, position before)
    for (int i = 0; i < n; ++i) {
      int key = (i * 7919 + 13) % 5;
      v.Append(key * 1000 + i);  // the thousands are the key, the rest the position
      expected.push_back({key, i});
    }
    v.Sort([](const int& a, const int& b) { return a / 1000 - b / 1000; });
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    std::vector<int> want;
    for (const auto& e : expected) want.push_back(e.first * 1000 + e.second);
    EXPECT_EQ(Contents(v), want) << n << " elements";
  }
}

TEST(Vector, CopyMoveAndSelfReference) {
  Vector<String> v;
  v.Append(String("one"));
  for (int i = 0; i < 20; ++i) v.Append(v[0]);  // the source survives the growth
  EXPECT_EQ(v.Count(), 21);
  EXPECT_TRUE(v[20] == String("one"));
  Vector<String> copy = v;
  copy[0] = String("changed");
  EXPECT_TRUE(v[0] == String("one"));
  Vector<String> moved = std::move(copy);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(moved.Count(), 21);
  EXPECT_TRUE(moved[0] == String("changed"));
  Array<String>& alias = moved;  // the same type under its other name
  alias.Prepend(String("first"));
  EXPECT_TRUE(moved[0] == String("first"));
}

TEST(TypeName, IsReadableAndStable) {
  EXPECT_STREQ(TypeName<int>(), "int");
  EXPECT_STREQ(TypeName<String>(), "String");
  EXPECT_STREQ(TypeName<unsigned int>(), "unsigned int");
  EXPECT_STREQ((TypeName<List<Bucket<String, String>>>()), "List<Bucket<String,String>>");
  EXPECT_STREQ((TypeName<Vector<List<Bucket<int, const char*>>>>()), "Vector<List<Bucket<int,const char*>>>");
}

TEST(Vector, IndexOutsideIsFatalNamingTheType) {
  Vector<String> strings;
  for (const char* s : {"a", "b", "c"}) strings.Append(String(s));
  EXPECT_FATAL_RECORDS(strings[3], "display:Vector<String>[3]\r\nmax_index = 2");
  Vector<int> empty;
  EXPECT_FATAL_RECORDS(empty[0], "display:Vector<int>[0]\r\nmax_index = -1");
  const Vector<int> two = Numbers(2);
  EXPECT_FATAL_RECORDS(two[-1], "display:Vector<int>[-1]\r\nmax_index = 1");
  Vector<List<Bucket<String, String>>> lists;
  EXPECT_FATAL_RECORDS(lists.Remove(0), "display:Vector<List<Bucket<String,String>>>[0]\r\nmax_index = -1");
  Array<int> array = Numbers(1);
  EXPECT_FATAL_RECORDS(array[1], "display:Vector<int>[1]\r\nmax_index = 0");
}

}  // namespace
