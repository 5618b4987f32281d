// The engine's own CRC-32, which stands in for zlib's, gives zlib's values.
#include <gtest/gtest.h>
#include <zlib.h>

TEST(Crc32, KnownValuesAndPieces) {
  const Bytef check[] = "123456789";
  EXPECT_EQ(crc32(0, check, 9), 0xCBF43926u);
  EXPECT_EQ(crc32(crc32(0, check, 4), check + 4, 5), 0xCBF43926u);
  EXPECT_EQ(crc32(0, nullptr, 0), 0u);
  EXPECT_EQ(crc32(0, check, 0), 0u);
}
