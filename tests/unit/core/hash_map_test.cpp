/*
 * Checks HashMap through its public calls: bucket counts, lookup, the order in which iteration
 * visits entries, and what copying, moving and clearing leave behind. Keys and KeysBackwards read
 * the chain from its two ends, so a test that relinks entries can compare both lists with the
 * expected one. Filled makes the int maps whose values can be worked out again from their keys.
 * Each test builds its own maps, so the tests share no state and do not depend on their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hash_map.h"
#include "core/string.h"
#include "core/string_key.h"

namespace {

// Follows iteration order, which is the order of insertion until Sort changes it.
template <class K, class V, class T>
std::vector<K> Keys(const HashMap<K, V, T>& map) {
  std::vector<K> keys;
  for (const auto& entry : map) keys.push_back(entry.key);
  return keys;
}

// The chain read backwards must mirror it: a broken previous link shows here.
template <class K, class V, class T>
std::vector<K> KeysBackwards(const HashMap<K, V, T>& map) {
  std::vector<K> keys;
  // Inserting at the front turns the backward walk into forward order, so the result compares
  // directly with Keys(map). The walk ends at the null previous link of the first entry.
  for (auto* e = map.Last(); e; e = e->previous) keys.insert(keys.begin(), e->key);
  return keys;
}

// Stores i under the key i * 7, so a count of 3 gives the keys 0, 7 and 14 with the values 0, 1
// and 2. The hint sets the bucket count the map starts with.
HashMap<int, int> Filled(int32_t hint, int count) {
  HashMap<int, int> map(hint);
  for (int i = 0; i < count; ++i) map.Set(i * 7, i);
  return map;
}

TEST(HashMap, HintGivesBuckets) {
  // The expected count is (hint + 1) * 5 / 4 in whole numbers: 3 gives 20 / 4 = 5 and 1 gives 10 /
  // 4 = 2. Negative hints end at one bucket, as 0 does.
  const struct {
    int32_t hint, buckets;
  } cases[] = {{0, 1}, {1, 2}, {3, 5}, {15, 20}, {799, 1000}, {-1, 1}, {-50, 1}};
  // The extra parentheses keep the comma in HashMap<int, int> from splitting the macro's
  // arguments.
  for (const auto& c : cases) EXPECT_EQ((HashMap<int, int>(c.hint).BucketCount()), c.buckets) << c.hint;
}

TEST(HashMap, SetFindAndReplace) {
  HashMap<int, std::string> map;
  EXPECT_TRUE(map.Set(5, "five"));
  EXPECT_TRUE(map.Set(-3, "minus three"));
  // Set returns true only for a new key; here it replaces the value, and Count stays at 2.
  EXPECT_FALSE(map.Set(5, "FIVE"));
  EXPECT_EQ(map.Count(), 2);
  // An ASSERT, because the next line dereferences the result.
  ASSERT_NE(map.Find(5), nullptr);
  EXPECT_EQ(map.Find(5)->value, "FIVE");
  EXPECT_EQ(*map.FindValue(-3), "minus three");
  EXPECT_EQ(map.Find(6), nullptr);
  EXPECT_EQ(Keys(map), (std::vector<int>{5, -3}));  // replacing keeps the place
}

TEST(HashMap, GrowsAtFourEntriesPerBucket) {
  // Hint 0 gives one bucket. Three entries leave it alone; the fourth brings it to 4 per bucket
  // and makes the map grow.
  HashMap<int, int> map(0);
  for (int i = 0; i < 3; ++i) map.Set(i, i);
  EXPECT_EQ(map.BucketCount(), 1);
  Bucket<int, int>* first = map.Find(0);
  map.Set(3, 3);
  EXPECT_EQ(map.BucketCount(), 16);  // max(16, 4 * 1.6)
  EXPECT_EQ(map.Find(0), first);     // entries do not move
  // With 16 buckets the limit is 4 * 16 = 64 entries, so it is the last Set of this loop, i = 63,
  // that makes the map grow. 102.4 is cut to 102.
  for (int i = 4; i < 64; ++i) map.Set(i, i);
  EXPECT_EQ(map.BucketCount(), 102);  // 64 * 1.6
  std::vector<int> expected;
  for (int i = 0; i < 64; ++i) {
    expected.push_back(i);
    ASSERT_NE(map.Find(i), nullptr);
    EXPECT_EQ(map.Find(i)->value, i);
  }
  EXPECT_EQ(Keys(map), expected);
  EXPECT_EQ(KeysBackwards(map), expected);
}

TEST(HashMap, AutomaticResizeShrinksLargeSparseMaps) {
  // The map shrinks when it has at least 400 buckets and 16 * count is not above the bucket count.
  // The new size is count * 1.6, cut to a whole number, but at least 16. Hints 318 and 319 lie on
  // both sides of the limit: 319 * 5 / 4 = 398 and 320 * 5 / 4 = 400.
  const struct {
    int32_t hint;
    int count;
    int32_t after;
  } cases[] = {
      {799, 62, 99},     // 16 * 62 <= 1000: max(16, 99.2)
      {799, 63, 1000},   // 16 * 63 > 1000
      {799, 5, 16},      // never below 16
      {318, 20, 398},    // under 400 buckets: kept
      {319, 25, 40},     // 400 buckets and 16 * 25 = 400: max(16, 40)
  };
  for (const auto& c : cases) {
    HashMap<int, int> map = Filled(c.hint, c.count);
    // Filling up never shrinks: the hint stands.
    EXPECT_EQ(map.BucketCount(), (c.hint + 1) * 5 / 4);
    // Zero asks for the automatic policy instead of a fixed bucket count.
    map.Resize(0);
    EXPECT_EQ(map.BucketCount(), c.after) << c.hint << "/" << c.count;
    EXPECT_EQ(map.Count(), c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(*map.FindValue(i * 7), i);
  }
  // A removal runs the policy as well.
  HashMap<int, int> map = Filled(799, 63);
  // With 63 entries the 1000 buckets are kept, since 16 * 63 = 1008. After the removal 16 * 62 =
  // 992 is below 1000, and the map shrinks to 62 * 1.6 = 99.2, cut to 99.
  EXPECT_TRUE(map.Remove(0));
  EXPECT_EQ(map.BucketCount(), 99);
  EXPECT_FALSE(map.Remove(0));
}

TEST(HashMap, ExplicitResizeKeepsChainOrder) {
  HashMap<int, int> map = Filled(10, 10);
  std::vector<int> order = Keys(map);
  // An explicit count is taken as given, even 1 for ten entries, which is above the growth limit.
  // Only the buckets are rebuilt; the chain must keep its order through each size.
  for (int32_t n : {1, 3, 16, 1000}) {
    map.Resize(n);
    EXPECT_EQ(map.BucketCount(), n);
    EXPECT_EQ(Keys(map), order);
    EXPECT_EQ(KeysBackwards(map), order);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(*map.FindValue(i * 7), i) << n;
  }
}

TEST(HashMap, RemoveRelinksTheChain) {
  // The keys removed are the first, a middle and the last entry of the chain, and 99, which is not
  // in the map.
  const struct {
    int key;
    std::vector<int> left;
  } cases[] = {{0, {16, 32, 1, 17}}, {32, {0, 16, 1, 17}}, {17, {0, 16, 32, 1}}, {99, {0, 16, 32, 1, 17}}};
  for (const auto& c : cases) {
    HashMap<int, int> map(11);  // 15 buckets; resized to 16 so 0, 16, 32 share one
    map.Resize(16);
    for (int k : {0, 16, 32, 1, 17}) map.Set(k, k);
    EXPECT_EQ(map.Remove(c.key), c.key != 99);
    EXPECT_EQ(Keys(map), c.left) << c.key;
    EXPECT_EQ(KeysBackwards(map), c.left) << c.key;
    EXPECT_EQ(map.Find(c.key), nullptr);
    for (int k : c.left) EXPECT_NE(map.Find(k), nullptr) << k;
    map.Set(c.key, 0);  // goes to the end of the chain
    // Shows that the end of the chain was updated too: in the case of 17 the removed entry was
    // itself the last one.
    EXPECT_EQ(map.Last()->key, c.key);
  }
}

TEST(HashMap, SortRelinksAndLaterChangesFollowIt) {
  HashMap<int, int> map;
  for (int k : {4, 9, 1, 7, 3}) map.Set(k, 100 - k);
  // The sign of the result gives the order. Subtracting is enough for these small keys; with keys
  // far apart it would overflow int.
  map.Sort([](const Bucket<int, int>& a, const Bucket<int, int>& b) { return a.key - b.key; });
  EXPECT_EQ(Keys(map), (std::vector<int>{1, 3, 4, 7, 9}));
  EXPECT_EQ(KeysBackwards(map), (std::vector<int>{1, 3, 4, 7, 9}));
  EXPECT_EQ(*map.FindValue(7), 93);
  // 1 and 9 became the first and last entries only through the sort, so removing them shows that
  // both ends of the chain moved with it.
  map.Remove(1);
  map.Remove(9);
  map.Set(2, 0);
  map.Resize(40);
  EXPECT_EQ(Keys(map), (std::vector<int>{3, 4, 7, 2}));
  // Equal entries keep their order.
  map.Sort([](const Bucket<int, int>& a, const Bucket<int, int>& b) { return (a.key % 2) - (b.key % 2); });
  // Even keys compare as 0 and odd ones as 1. From 3, 4, 7, 2 the even 4, 2 come first, then the
  // odd 3, 7, each pair in its earlier order.
  EXPECT_EQ(Keys(map), (std::vector<int>{4, 2, 3, 7}));
  HashMap<int, int> one;
  one.Set(1, 1);
  one.Sort([](const Bucket<int, int>&, const Bucket<int, int>&) { return 0; });
  EXPECT_EQ(Keys(one), (std::vector<int>{1}));
}

TEST(HashMap, ClearCopyAndMove) {
  HashMap<int, int> map = Filled(20, 8);
  HashMap<int, int> copy = map;
  // Writing to the copy must not reach the original, where key 0 still has the value 0.
  copy.Set(0, -1);
  EXPECT_EQ(*map.FindValue(0), 0);
  EXPECT_EQ(Keys(copy), Keys(map));
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  // Clear drops the entries but keeps the buckets: hint 20 gave 21 * 5 / 4 = 26.
  EXPECT_EQ(map.BucketCount(), 26);
  EXPECT_EQ(map.First(), nullptr);
  EXPECT_EQ(map.Find(7), nullptr);
  EXPECT_TRUE(map.Set(7, 1));
  EXPECT_EQ(Keys(map), (std::vector<int>{7}));
  HashMap<int, int> moved = std::move(copy);
  EXPECT_EQ(moved.Count(), 8);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_TRUE(copy.Set(3, 3));  // the moved-from map stays usable
  EXPECT_EQ(*copy.FindValue(3), 3);
}

TEST(HashMap, TextAndBooleanKeys) {
  HashMap<const char*, int> texts;
  char a[] = "setup.ini", b[] = "setup.ini";
  EXPECT_TRUE(texts.Set(a, 1));
  EXPECT_FALSE(texts.Set(b, 2));  // equal text, other pointer
  EXPECT_TRUE(texts.Set("readme.txt", 3));
  EXPECT_EQ(*texts.FindValue("setup.ini"), 2);
  EXPECT_EQ(texts.Find("SETUP.INI"), nullptr);

  HashMap<bool, int> flags;
  flags.Set(true, 1);
  flags.Set(false, 0);
  flags.Set(true, 2);
  EXPECT_EQ(flags.Count(), 2);
  EXPECT_EQ(*flags.FindValue(true), 2);

  HashMap<int64_t, int> wide;
  wide.Set(int64_t(1) << 40, 1);
  wide.Set(1, 2);
  EXPECT_EQ(*wide.FindValue(int64_t(1) << 40), 1);
  EXPECT_EQ(*wide.FindValue(1), 2);
}

TEST(HashMap, StringKeys) {
  HashMap<String, String> map;
  for (int i = 0; i < 100; ++i) {
    String key("key");
    key.AppendFormat("%d", i);
    EXPECT_TRUE(map.Set(key, String("v")));
  }
  // A newly built String with equal text finds the existing entry, so keys compare by content.
  EXPECT_FALSE(map.Set(String("key42"), String("forty-two")));
  EXPECT_EQ(map.Count(), 100);
  ASSERT_NE(map.Find(String("key42")), nullptr);
  EXPECT_TRUE(map.Find(String("key42"))->value == String("forty-two"));
  EXPECT_EQ(map.Find(String("key100")), nullptr);
  EXPECT_TRUE(map.First()->key == String("key0"));
  EXPECT_TRUE(map.Last()->key == String("key99"));
  EXPECT_TRUE(map.Remove(String("key0")));
  EXPECT_TRUE(map.First()->key == String("key1"));
}

}  // namespace
