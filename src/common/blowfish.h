// Blowfish (64-bit blocks, 16 rounds, the published tables) with the package's
// own key rule: key words are taken from the key bytes in little-endian order.
// Blocks are independent (no chaining); each 8-byte block is two big-endian
// 32-bit halves.
#pragma once
#include <cstddef>
#include <cstdint>

struct BlowfishState {
  uint32_t p[18];
  uint32_t s[4][256];
};

// The package key is always 8 bytes.
const size_t kPackageKeySize = 8;
const size_t kBlowfishMaxKeySize = 56;

// Key schedule. A key shorter than 8 bytes is padded with zero bytes to 8, a
// longer one to a multiple of 4; bytes beyond 56 are ignored. P-array entry i
// is XORed with key word i mod (padded length / 4), word 0 being key bytes 0-3
// with byte 0 as the least significant. The rest is the standard schedule.
void BlowfishSetKey(BlowfishState& state, const uint8_t* key, size_t length);

// One block as two halves (left = the first four bytes read big-endian).
void BlowfishEncipherBlock(const BlowfishState& state, uint32_t& left, uint32_t& right);
void BlowfishDecipherBlock(const BlowfishState& state, uint32_t& left, uint32_t& right);

// In place, every complete 8-byte block by itself; a trailing partial block
// is left unchanged.
void BlowfishEncipherBytes(const BlowfishState& state, uint8_t* data, size_t length);
void BlowfishDecipherBytes(const BlowfishState& state, uint8_t* data, size_t length);

// The stored form of an enciphered block: the data, 0 to 7 zero filler bytes,
// the data length as 4 little-endian bytes, together a multiple of 8, then
// enciphered.
size_t BlowfishSealedSize(size_t dataLength);
// Writes the stored form of data[0..length) into out (BlowfishSealedSize
// bytes). out may equal data when the buffer holds the sealed size.
void BlowfishSeal(const BlowfishState& state, const uint8_t* data, size_t length, uint8_t* out);

// Deciphers a stored block in place and returns the length of its data.
// A length that is not a positive multiple of 8 leaves the bytes unchanged
// and returns `length` as it was; a stored data length L outside
// length-12 .. length-4 returns 0 (the block is then empty).
size_t BlowfishOpenSealed(const BlowfishState& state, uint8_t* data, size_t length);
