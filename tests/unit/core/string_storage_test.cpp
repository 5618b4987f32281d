#include <gtest/gtest.h>

#include <cstring>

#include "core/string.h"

namespace {

// Builds a string of n equal bytes. The memset is skipped for zero length because Data() is null
// when there is no block.
String Bytes(int32_t n, char c = 'x') {
  String s;
  s.SetLength(n);
  if (n > 0) memset(s.Data(), c, n);
  return s;
}

// Setting the length to 0 releases the block. Text() and TextW() still point to a readable zero,
// but Data() returns null, so writers must check the length first.
TEST(StringStorage, EmptyHasNoBufferAndReadsAsEmptyText) {
  String s("abc");
  s.SetLength(0);
  EXPECT_FALSE(s.HasBuffer());
  EXPECT_EQ(0, s.Capacity());
  EXPECT_STREQ("", s.Text());
  EXPECT_EQ(0, s.TextW()[0]);
  EXPECT_EQ(nullptr, s.Data());
  String t;
  EXPECT_TRUE(t == s);
  EXPECT_EQ(0, t.Length());
}

// In these cases short texts get two zero bytes, rounded up to an even size: 1 + 2 becomes 4. From
// 64 bytes the reserve is 40, giving 104, and at 16384 it is 1024, giving 17408.
TEST(StringStorage, AssignSizesTheBlockByLength) {
  struct Case {
    int32_t length;
    int32_t capacity;
  } cases[] = {
      {1, 4},   // odd: one more byte so that the UTF-16 view ends on a zero unit
      {10, 12},  {62, 64},  {63, 66},  {64, 104}, {16383, 16423}, {16384, 17408},
  };
  for (const Case& c : cases) {
    String source = Bytes(c.length);
    String s(source.Text(), c.length);
    EXPECT_EQ(c.capacity, s.Capacity()) << c.length;
    EXPECT_EQ(c.length, s.Length());
    EXPECT_EQ(0, s.Text()[c.length]);
    EXPECT_EQ(0, s.Text()[c.length + 1]);
  }
}

// When an append outgrows the block, the new capacity is twice the new length plus a margin that
// rises with size. For example, 10 + 100 gives 2 * 110 + 14 = 234, 10 + 118 gives 2 * 128 + 48 =
// 304, and 16383 + 100 gives 2 * 16483 + 2048 = 35014.
TEST(StringStorage, GrowthDoublesWithAMargin) {
  struct Case {
    int32_t before;
    int32_t added;
    int32_t capacity;
  } cases[] = {
      {0, 1, 16},         {10, 100, 234},     {10, 118, 304},       {100, 40, 328},
      {4000, 96, 8288},   {16000, 383, 32862}, {16383, 100, 35014},
  };
  for (const Case& c : cases) {
    String s = Bytes(c.before);
    String more = Bytes(c.added, 'y');
    s.Append(more);
    EXPECT_EQ(c.capacity, s.Capacity()) << c.before << "+" << c.added;
    EXPECT_EQ(c.before + c.added, s.Length());
    EXPECT_EQ('y', s.Text()[s.Length() - 1]);
  }
}

// Doubling keeps the number of reallocations small: 100000 single appends must change the capacity
// fewer than 20 times.
TEST(StringStorage, RepeatedAppendsReallocateLogarithmically) {
  String s;
  int changes = 0;
  int32_t last = 0;
  for (int i = 0; i < 100000; i++) {
    s.AppendChar(char('a' + i % 26));
    if (s.Capacity() != last) changes++;
    last = s.Capacity();
  }
  EXPECT_EQ(100000, s.Length());
  EXPECT_LT(changes, 20);
  EXPECT_EQ('a', s.At(0));
  EXPECT_EQ(char('a' + 99999 % 26), s.At(99999));
}

TEST(StringStorage, SetLengthKeepsTheBlockUnlessItIsTooSmallOrMostlyIdle) {
  String s = Bytes(2000);
  ASSERT_EQ(2040, s.Capacity());
  s.SetLength(1500);  // 540 idle: kept
  EXPECT_EQ(2040, s.Capacity());
  s.SetLength(1000);  // 1040 idle: shrunk
  EXPECT_EQ(1040, s.Capacity());
  EXPECT_EQ('x', s.At(999));
  // 1038 bytes plus two zeros exactly fill the 1040 available. One byte more needs a new block of
  // 1039 + 40 = 1079.
  s.SetLength(1038);  // still fits
  EXPECT_EQ(1040, s.Capacity());
  EXPECT_EQ(0, s.At(1037));  // bytes exposed by growing read as zero
  s.SetLength(1039);  // no longer fits with its zero bytes
  EXPECT_EQ(1079, s.Capacity());
  // A negative length acts like 0 and releases the block.
  s.SetLength(-5);
  EXPECT_FALSE(s.HasBuffer());
}

// For buffers written before they are read: growing leaves the bytes as
// they are, under the same block rule, and the content still ends in zeros.
TEST(StringStorage, SetLengthUnclearedLeavesExposedBytesAndEndsInZeros) {
  String s = Bytes(2000);
  s.SetLengthUncleared(1500);
  EXPECT_EQ(2040, s.Capacity());
  EXPECT_EQ(0, s.Data()[1500]);
  EXPECT_EQ(0, s.Data()[1501]);
  s.SetLengthUncleared(1900);
  EXPECT_EQ('x', s.Data()[1600]);  // not cleared, unlike SetLength
  EXPECT_EQ(0, s.Data()[1900]);
  s.SetLengthUncleared(5000);
  EXPECT_EQ(5000, s.Length());
  EXPECT_EQ('x', s.At(1499));
  EXPECT_EQ(0, s.Data()[5000]);
  EXPECT_EQ(0, s.Data()[5001]);
  s.SetLengthUncleared(0);
  EXPECT_FALSE(s.HasBuffer());
}

TEST(StringStorage, AssignFromOwnBuffer) {
  String s("hello world");
  const char* before = s.Text();
  s.Assign(s.Text(), s.Length());  // its own whole content: nothing happens
  EXPECT_EQ(before, s.Text());
  EXPECT_STREQ("hello world", s.Text());
  // The source lies inside the block being overwritten, so the bytes must be moved before the
  // block is changed or released. The next call does the same with a length found from the
  // terminator.
  s.Assign(s.Text() + 6, 5);
  EXPECT_STREQ("world", s.Text());
  EXPECT_EQ(5, s.Length());
  s.Assign(s.Text() + 1);
  EXPECT_STREQ("orld", s.Text());
  String& same = s;  // assignment to itself, through another name
  s = same;
  EXPECT_STREQ("orld", s.Text());
}

TEST(StringStorage, InsertFromOwnBuffer) {
  String s("abcdef");
  // Opening the gap at 3 shifts "def", which is part of the source. The inserted bytes must still
  // be the old "abcdef", not what the shift leaves behind.
  s.Insert(3, s.Text(), 6);
  EXPECT_STREQ("abcabcdefdef", s.Text());
  String t("xy");
  // Each round doubles the two starting characters, so six rounds give 2 * 64 = 128, half of them
  // 'x'.
  for (int i = 0; i < 6; i++) t.Append(t);  // source grows away under it
  EXPECT_EQ(128, t.Length());
  EXPECT_EQ(64, t.Count('x'));
}

// A copy has its own block, so changing b leaves a as it was. A move, by construction or by
// assignment, hands over the content and leaves the source without a buffer.
TEST(StringStorage, CopyAndMove) {
  String a("payload");
  String b(a);
  b.SetAt(0, 'P');
  EXPECT_STREQ("payload", a.Text());
  String c(static_cast<String&&>(b));
  EXPECT_FALSE(b.HasBuffer());
  EXPECT_STREQ("Payload", c.Text());
  a = static_cast<String&&>(c);
  EXPECT_STREQ("Payload", a.Text());
  EXPECT_FALSE(c.HasBuffer());
}

// Unlike SetLength(0), Clear() keeps the block and its capacity, so a string refilled repeatedly
// need not allocate again.
TEST(StringStorage, ClearKeepsTheBlock) {
  String s("abcd");
  int32_t capacity = s.Capacity();
  s.Clear();
  EXPECT_TRUE(s.HasBuffer());
  EXPECT_EQ(capacity, s.Capacity());
  EXPECT_EQ(0, s.Length());
  EXPECT_STREQ("", s.Text());
}

TEST(StringStorage, EditsThroughTheReplaceRangePrimitive) {
  struct Case {
    int32_t pos, count;
    const char* with;
    const char* expect;
  } cases[] = {
      {0, 0, "<", "<0123456789"},
      {10, 0, ">", "0123456789>"},
      {3, 4, "", "012789"},
      {3, 4, "abcdef", "012abcdef789"},
      {8, kToEnd, "", "01234567"},
      {-5, 2, "", "23456789"},          // position clamped to 0
      {20, 5, "!", "0123456789!"},      // and to the end
      {5, -1, "-", "01234-56789"},      // negative count: none
      {2, 100, "", "01"},
  };
  for (const Case& c : cases) {
    String s("0123456789");
    s.ReplaceRange(c.pos, c.count, c.with, kToEnd);
    EXPECT_STREQ(c.expect, s.Text()) << c.pos << "," << c.count;
    EXPECT_EQ(int32_t(strlen(c.expect)), s.Length());
  }
  String s("middle");
  s.Prepend("[");
  s.Append("]");
  s.Insert(1, "the ", 4);
  // The text is "[the middle]" at this point, so removing three characters from 5 takes out "mid".
  s.Erase(5, 3);
  EXPECT_STREQ("[the dle]", s.Text());
  // Without a count, Erase removes everything from the position on, but it keeps the block as
  // Clear() does.
  s.Erase(0);
  EXPECT_EQ(0, s.Length());
  EXPECT_TRUE(s.HasBuffer());
}

// Four units take 8 bytes. Positions and counts in the W methods are units, so ReplaceRangeW(1, 4)
// covers the four letters of "wide".
TEST(StringStorage, WideFormsWorkInCodeUnits) {
  String s;
  s.AssignW(u"wide");
  EXPECT_EQ(8, s.Length());
  EXPECT_EQ(4, s.LengthW());
  s.AppendW(u"!!", 1);
  s.PrependW(u"\u00e9");
  s.InsertW(1, u"-");
  EXPECT_TRUE(s.EqualsW(u"\u00e9-wide!"));
  s.EraseW(1, 1);
  s.ReplaceRangeW(1, 4, u"W", 1);
  EXPECT_TRUE(s.EqualsW(u"\u00e9W!"));
  EXPECT_EQ(u'W', s.AtW(1));
  // Outside the content AtW gives 0xFFFF, where the 8-bit At gives 0. SetAtW refuses index 3, so
  // the terminating zero unit cannot be overwritten.
  EXPECT_EQ(0xFFFF, s.AtW(3));
  EXPECT_EQ(0xFFFF, s.AtW(-1));
  EXPECT_TRUE(s.SetAtW(2, u'?'));
  EXPECT_FALSE(s.SetAtW(3, u'?'));
  EXPECT_EQ(0, s.TextW()[3]);
  s.SetLengthW(1);
  EXPECT_EQ(2, s.Length());
  EXPECT_TRUE(String::FromW(u"x\u0100").EqualsW(u"x\u0100"));
}

// With an odd length the last byte pairs with a zero byte to form one more unit, and a full zero
// unit must follow. For n = 1 that is one unit before the end, the bound n / 2 + 1.
TEST(StringStorage, OddLengthStillEndsInAZeroUnit) {
  for (int32_t n = 1; n < 70; n += 2) {
    String s(Bytes(n).Text(), n);
    const wchar16* w = s.TextW();
    int32_t units = 0;
    while (w[units]) units++;  // under ASan this reads past the block if the zero unit is missing
    EXPECT_LE(units, n / 2 + 1);
  }
}

TEST(StringStorage, AccessOutsideIsNeutral) {
  String s("ab");
  EXPECT_EQ('b', s.At(1));
  EXPECT_EQ(0, s.At(2));
  EXPECT_EQ(0, s.At(-1));
  EXPECT_TRUE(s.SetAt(0, 'A'));
  EXPECT_FALSE(s.SetAt(2, 'C'));
  EXPECT_STREQ("Ab", s.Text());
  // Unlike At() and SetAt(), operator[] does not tolerate a position outside the content; the
  // death test below shows what happens then.
  s[1] = 'B';
  EXPECT_STREQ("AB", s.Text());
  String empty;
  EXPECT_EQ(0, empty.At(0));
  EXPECT_FALSE(empty.SetAt(0, 'x'));
}

// Sends the fatal message to stderr, because that is the output a gtest death test compares with
// its pattern.
void ShowOnStderr(const char* text) { fprintf(stderr, "%s\n", text); }

// The statement runs in a child process, so the display function set there does not carry over to
// other tests. Index 2 equals the length, which is already outside.
TEST(StringStorageDeathTest, DirectAccessOutsideIsAnInternalFatalError) {
  EXPECT_EXIT(
      {
        SetFatalDisplay(ShowOnStderr);
        String s("ab");
        s[2] = 'x';
      },
      testing::ExitedWithCode(1), "Internal Fatal Error\\s+Module: vk_core");
}

// The hash is a fixed start value plus the content read as 32-bit little-endian words, the
// remaining bytes and the length, modulo 2^32. 2044902557 is 0x79E2BC9D, the result for empty
// text. In the last case two words of 0xFFFFFFFF add up to 0xFFFFFFFE after wrapping.
TEST(StringStorage, HashAddsWordsSignedTailAndLength) {
  EXPECT_EQ(2044902557u, String().Hash());
  EXPECT_EQ(2044902557u, String("").Hash());
  // "abcd" = 0x64636261 little-endian, plus the length 4.
  EXPECT_EQ(uint32_t(0x79E2BC9Du + 0x64636261u + 4), String("abcd").Hash());
  // Tail bytes count as signed: 0xFF adds -1.
  EXPECT_EQ(uint32_t(0x79E2BC9Du + 0x64636261u - 1 + 'e' + 6), String("abcd\xff" "e").Hash());
  // The sum wraps.
  String big("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
  EXPECT_EQ(uint32_t(0x79E2BC9Du + 0xFFFFFFFEu + 8), big.Hash());
}

// A read must lie wholly inside the five bytes: 16 bits fit at 3 but not at 4, and 32 bits fit at
// 1 but not at 2. Outside, the results are 0xFFFF and -1, which real data can also produce, so
// callers should check the length where that matters.
TEST(StringStorage, BigEndianReadsAndByteOrder) {
  String s("\x12\x34\x56\x78\x9A", 5);
  EXPECT_EQ(0x1234, s.BigEndian16At(0));
  EXPECT_EQ(0x789A, s.BigEndian16At(3));
  EXPECT_EQ(0xFFFF, s.BigEndian16At(4));
  EXPECT_EQ(0xFFFF, s.BigEndian16At(-1));
  EXPECT_EQ(0x3456789A, s.BigEndian32At(1));
  EXPECT_EQ(-1, s.BigEndian32At(2));
  EXPECT_EQ(int32_t(0x9A785634), [] {
    String t("\x9A\x78\x56\x34", 4);
    return t.BigEndian32At(0);
  }());
  // Swapping turns 00 41 01 00 into 41 00 00 01, which reads as U+0041 and U+0100 in little-endian
  // order.
  String w("\x00\x41\x01\x00", 4);
  w.SwapByteOrder16();
  EXPECT_TRUE(w.EqualsW(u"A\u0100"));
}

// Both bytes of a UTF-16 mark are needed: a lone FF, or FE FE, counts as 8-bit. A UTF-8 mark is
// reported as 8-bit too, so a caller that cares must look for it separately.
TEST(StringStorage, EncodingByFirstBytes) {
  struct Case {
    const char* bytes;
    int32_t length;
    int code;
  } cases[] = {
      {"\xFF\xFE\x41", 3, kEncodingUtf16LE}, {"\xFF\xFE", 2, kEncodingUtf16LE}, {"\xFE\xFF\x00\x41", 4, kEncodingUtf16BE},
      {"\xFF", 1, kEncoding8Bit},             {"\xEF\xBB\xBF" "A", 4, kEncoding8Bit}, {"", 0, kEncoding8Bit},
      {"\xFE\xFE", 2, kEncoding8Bit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, DetectEncoding(c.bytes, c.length)) << c.length;
    EXPECT_EQ(c.code, String(c.bytes, c.length).Encoding());
  }
}

}  // namespace
