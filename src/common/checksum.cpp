/*
 * Adds the data up as little-endian words, then signed tail bytes, then the length.
 */
#include "common/checksum.h"

uint32_t PackageChecksum(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t sum = kChecksumStart;
  size_t words = length / 4;
  for (size_t i = 0; i < words; ++i, p += 4) {
    sum += uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  for (size_t i = words * 4; i < length; ++i, ++p) {
    // A tail byte 0xFF adds 0xFFFFFFFF, which lowers the sum by 1.
    sum += uint32_t(int32_t(int8_t(*p)));
  }
  return sum + uint32_t(length);
}
