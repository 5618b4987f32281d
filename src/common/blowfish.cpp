#include "common/blowfish.h"

#include <cstring>

#include "common/blowfish_tables.h"

namespace {

inline uint32_t F(const BlowfishState& st, uint32_t x) {
  return ((st.s[0][x >> 24] + st.s[1][(x >> 16) & 0xFF]) ^ st.s[2][(x >> 8) & 0xFF]) + st.s[3][x & 0xFF];
}

inline uint32_t LoadBE(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void StoreBE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

void BlowfishEncipherBlock(const BlowfishState& st, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; i += 2) {
    l ^= st.p[i];
    r ^= F(st, l);
    r ^= st.p[i + 1];
    l ^= F(st, r);
  }
  l ^= st.p[16];
  r ^= st.p[17];
  // Each loop pass does two rounds with the halves' roles exchanged instead of swapping them, so
  // the results are stored crosswise at the end.
  left = r;
  right = l;
}

void BlowfishDecipherBlock(const BlowfishState& st, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  // The same network with the P entries taken from 17 down to 0 undoes the enciphering.
  for (int i = 17; i > 1; i -= 2) {
    l ^= st.p[i];
    r ^= F(st, l);
    r ^= st.p[i - 1];
    l ^= F(st, r);
  }
  l ^= st.p[1];
  r ^= st.p[0];
  left = r;
  right = l;
}

void BlowfishSetKey(BlowfishState& st, const uint8_t* key, size_t length) {
  if (length > kBlowfishMaxKeySize) length = kBlowfishMaxKeySize;
  uint8_t padded[kBlowfishMaxKeySize] = {};
  if (length) std::memcpy(padded, key, length);
  size_t words = length < 8 ? 2 : (length + 3) / 4;

  const uint32_t* initial = BlowfishInitialState();
  std::memcpy(st.p, initial, sizeof st.p);
  std::memcpy(st.s, initial + 18, sizeof st.s);
  for (int i = 0; i < 18; ++i) {
    const uint8_t* w = padded + 4 * (i % words);
    st.p[i] ^= uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
  }
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    BlowfishEncipherBlock(st, l, r);
    st.p[i] = l;
    st.p[i + 1] = r;
  }
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 256; i += 2) {
      BlowfishEncipherBlock(st, l, r);
      st.s[b][i] = l;
      st.s[b][i + 1] = r;
    }
  }
}

void BlowfishEncipherBytes(const BlowfishState& st, uint8_t* data, size_t length) {
  for (size_t i = 0; i + 8 <= length; i += 8) {
    uint32_t l = LoadBE(data + i), r = LoadBE(data + i + 4);
    BlowfishEncipherBlock(st, l, r);
    StoreBE(data + i, l);
    StoreBE(data + i + 4, r);
  }
}

void BlowfishDecipherBytes(const BlowfishState& st, uint8_t* data, size_t length) {
  for (size_t i = 0; i + 8 <= length; i += 8) {
    uint32_t l = LoadBE(data + i), r = LoadBE(data + i + 4);
    BlowfishDecipherBlock(st, l, r);
    StoreBE(data + i, l);
    StoreBE(data + i + 4, r);
  }
}

// The 4 is the length field: 4 data bytes fit in 8, 5 need 16.
size_t BlowfishSealedSize(size_t dataLength) { return (dataLength + 4 + 7) / 8 * 8; }

void BlowfishSeal(const BlowfishState& st, const uint8_t* data, size_t length, uint8_t* out) {
  size_t total = BlowfishSealedSize(length);
  if (out != data && length) std::memmove(out, data, length);
  std::memset(out + length, 0, total - 4 - length);
  uint32_t n = uint32_t(length);
  for (int i = 0; i < 4; ++i) out[total - 4 + i] = uint8_t(n >> (8 * i));
  BlowfishEncipherBytes(st, out, total);
}

size_t BlowfishOpenSealed(const BlowfishState& st, uint8_t* data, size_t length) {
  if (length == 0 || length % 8 != 0) return length;
  BlowfishDecipherBytes(st, data, length);
  const uint8_t* t = data + length - 4;
  uint32_t stored = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
  // length >= 8 here, so length - 4 cannot wrap; length - 12 can.
  if (stored > length - 4) return 0;
  // At 16 bytes, stored lengths 4 to 12 pass. At 8 the lower bound is skipped, because the wrapped
  // difference would refuse every length.
  if (length >= 12 && stored < length - 12) return 0;
  return stored;
}
