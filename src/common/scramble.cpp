#include "common/scramble.h"

void ScrambleXor(void* data, size_t length, uint32_t word) {
  uint8_t* p = static_cast<uint8_t*>(data);
  // Byte-wise XOR with the word's bytes in little-endian order is the same as
  // XORing little-endian words, and it needs no alignment.
  for (size_t i = 0; i < length; ++i) {
    p[i] ^= uint8_t(word >> (8 * (i % 4)));
  }
}
