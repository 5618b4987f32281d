#include "common/blowfish.h"

#include "blowfish_published_state.h"
#include "common/blowfish_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two digits make one byte, and i + 1 < size drops a lone last digit. std::stoul throws on text
// that is not hex.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The published vectors state the key as big-endian words; this cipher takes
// key words little-endian, so the same schedule needs each 4-byte group
// reversed.
std::vector<uint8_t> ReverseKeyWords(std::vector<uint8_t> key) {
  // 01 23 45 67 89 AB CD EF becomes 67 45 23 01 EF CD AB 89. A last group shorter than four bytes
  // stays as it is.
  for (size_t i = 0; i + 4 <= key.size(); i += 4) {
    std::swap(key[i], key[i + 3]);
    std::swap(key[i + 1], key[i + 2]);
  }
  return key;
}

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& key, std::vector<uint8_t> block) {
  BlowfishState st;
  BlowfishSetKey(st, key.data(), key.size());
  BlowfishEncipherBytes(st, block.data(), block.size());
  return block;
}

}  // namespace

TEST(Blowfish, PublishedVectorsUnderLittleEndianKeyWords) {
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  } const vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.key);
    std::vector<uint8_t> key = ReverseKeyWords(Hex(v.key));
    std::vector<uint8_t> cipher = Encipher(key, Hex(v.plain));
    EXPECT_EQ(cipher, Hex(v.cipher));
    // Encipher threw its state away, so the reverse direction needs the same key set up again.
    BlowfishState st;
    BlowfishSetKey(st, key.data(), key.size());
    BlowfishDecipherBytes(st, cipher.data(), cipher.size());
    EXPECT_EQ(cipher, Hex(v.plain));
  }
}

TEST(Blowfish, KeyWordsAreLittleEndianNotBigEndian) {
  // A key whose groups are not palindromes must differ from the published
  // (big-endian) schedule's result for the same bytes.
  EXPECT_NE(Encipher(Hex("0123456789ABCDEF"), Hex("1111111111111111")), Hex("61F9C3802281B096"));
}

TEST(Blowfish, ShortKeysArePaddedWithZeros) {
  std::vector<uint8_t> plain = Hex("0011223344556677");
  // The padded length matters as well as the bytes: a 3-byte key equals one of 8 bytes, while 9
  // bytes equal one of 12, the next whole word.
  EXPECT_EQ(Encipher(Hex("A1B2C3"), plain), Encipher(Hex("A1B2C30000000000"), plain));
  EXPECT_EQ(Encipher(Hex("A1B2C3D4E5F60718AB"), plain), Encipher(Hex("A1B2C3D4E5F60718AB000000"), plain));
}

TEST(Blowfish, BlocksAreIndependentAndPartialTailIsKept) {
  BlowfishState st;
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BlowfishSetKey(st, key, 8);
  uint8_t data[19];
  for (int i = 0; i < 16; ++i) data[i] = uint8_t(i % 8);  // two equal blocks
  data[16] = 'x', data[17] = 'y', data[18] = 'z';
  BlowfishEncipherBytes(st, data, sizeof data);
  EXPECT_EQ(0, memcmp(data, data + 8, 8));
  EXPECT_EQ(0, memcmp(data + 16, "xyz", 3));
}

TEST(BlowfishSealed, RoundTripForEveryFillerLength) {
  BlowfishState st;
  const uint8_t key[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  BlowfishSetKey(st, key, 8);
  for (size_t n = 0; n <= 17; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(0xA0 + i);
    size_t sealed = BlowfishSealedSize(n);
    // Of the eight sizes from n + 4 to n + 11 exactly one is a multiple of 8, so the three checks
    // fix the result: n = 4 gives 8, n = 5 gives 16.
    EXPECT_EQ(sealed % 8, 0u);
    EXPECT_GE(sealed, n + 4);
    EXPECT_LE(sealed, n + 11);
    std::vector<uint8_t> buf(sealed);
    BlowfishSeal(st, data.data(), n, buf.data());
    ASSERT_EQ(BlowfishOpenSealed(st, buf.data(), buf.size()), n);
    // An empty vector's data() may be null, which memcmp must not be given even for zero bytes.
    if (n) {
      EXPECT_EQ(0, memcmp(buf.data(), data.data(), n));
    }
  }
}

TEST(BlowfishSealed, BadLengthsAndBadTrailers) {
  BlowfishState st;
  const uint8_t key[8] = {};
  BlowfishSetKey(st, key, 8);
  uint8_t odd[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A length that is no multiple of 8 comes back as it was passed in.
  EXPECT_EQ(BlowfishOpenSealed(st, odd, sizeof odd), 9u);
  EXPECT_EQ(odd[0], 1);  // untouched
  EXPECT_EQ(BlowfishOpenSealed(st, odd, 0), 0u);

  // Stored length too large (> length - 4) and too small (< length - 12).
  for (uint32_t stored : {13u, 3u}) {
    SCOPED_TRACE(stored);
    uint8_t block[16] = {};
    // The last four bytes hold the payload length, lowest byte first. For 16 bytes it must lie
    // from 4 to 12, so 13 and 3 open as 0.
    for (int i = 0; i < 4; ++i) block[12 + i] = uint8_t(stored >> (8 * i));
    BlowfishEncipherBytes(st, block, 16);
    EXPECT_EQ(BlowfishOpenSealed(st, block, 16), 0u);
  }
  // The limits themselves are accepted.
  for (uint32_t stored : {4u, 12u}) {
    uint8_t block[16] = {};
    for (int i = 0; i < 4; ++i) block[12 + i] = uint8_t(stored >> (8 * i));
    BlowfishEncipherBytes(st, block, 16);
    EXPECT_EQ(BlowfishOpenSealed(st, block, 16), stored);
  }
}

// The starting state is worked out, not stored: it must be the published
// one word for word, the S-boxes' last words included.
TEST(Blowfish, InitialStateIsThePublishedDigitsOfPi) {
  const uint32_t* words = BlowfishInitialState();
  for (int i = 0; i < 18; ++i) ASSERT_EQ(words[i], kPublishedP[i]) << "P[" << i << "]";
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(words[18 + 256 * b + i], kPublishedS[b][i]) << "S" << b << "[" << i << "]";
  }
}
