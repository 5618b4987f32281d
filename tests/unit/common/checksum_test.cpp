#include "common/checksum.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/scramble.h"

TEST(PackageChecksum, KnownValues) {
  EXPECT_EQ(PackageChecksum(nullptr, 0), 0x79E2BC9Du);
  // Three bytes are all tail: 0x61 + 0x62 + 0x63 + length 3 adds 0x129.
  EXPECT_EQ(PackageChecksum("abc", 3), 0x79E2BDC6u);
  const uint8_t ff[] = {0xFF};
  EXPECT_EQ(PackageChecksum(ff, 1), 0x79E2BC9Du);  // -1 + length 1
  // One word, little-endian, plus the length.
  const uint8_t word[] = {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(PackageChecksum(word, 4), 0x79E2BC9Du + 0x04030201u + 4);
  // Word then signed tail bytes 0x80 (-128) and 0x7F (+127).
  const uint8_t mixed[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x7F};
  // 0xFFFFFFFF acts as -1, so the sum is -1 - 128 + 127 + 6: the start value plus 4.
  EXPECT_EQ(PackageChecksum(mixed, 6), 0x79E2BC9Du + 0xFFFFFFFFu - 128 + 127 + 6);
}

TEST(PackageChecksum, IgnoresAlignment) {
  std::vector<uint8_t> bytes(41);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
  uint32_t aligned = PackageChecksum(bytes.data(), 40);
  std::vector<uint8_t> shifted(bytes.begin(), bytes.end());
  shifted.insert(shifted.begin(), 0);
  // The same 40 bytes now begin one byte past the start of the buffer, so the words are
  // misaligned.
  EXPECT_EQ(PackageChecksum(shifted.data() + 1, 40), aligned);
}

// Words taken two at a time with an odd one and a tail left over: every
// length up to a few words against the rule, word by word.
TEST(PackageChecksum, EveryLengthAddsItsWordsAndTail) {
  std::vector<uint8_t> bytes(23);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0xF1 - i * 29);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    uint32_t expected = 0x79E2BC9Du + uint32_t(n);
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
      expected += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                  uint32_t(bytes[i + 3]) << 24;
    for (; i < n; ++i) expected += uint32_t(int32_t(int8_t(bytes[i])));
    EXPECT_EQ(PackageChecksum(bytes.data(), n), expected) << n;
  }
}

TEST(Scramble, WordsThenTailBytesLowestFirst) {
  uint8_t data[] = {0, 0, 0, 0, 0, 0, 0};
  ScrambleXor(data, sizeof data, 0x44332211u);
  const uint8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33};
  EXPECT_EQ(0, memcmp(data, expected, sizeof data));
  ScrambleXor(data, sizeof data, 0x44332211u);
  for (uint8_t b : data) EXPECT_EQ(b, 0);
}
