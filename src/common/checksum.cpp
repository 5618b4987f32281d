#include "common/checksum.h"

#include <cstring>

uint32_t PackageChecksum(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t words = length / 4;
  // Two sums side by side keep the processor's adders busy; the additions
  // wrap, so their order does not change the result. Words are read as the
  // machine's own: every machine we build for is little-endian.
  uint32_t a = kChecksumStart, b = 0;
  const uint8_t* pairsEnd = p + (words & ~size_t(1)) * 4;
  for (; p != pairsEnd; p += 8) {
    uint32_t w0, w1;
    memcpy(&w0, p, 4);
    memcpy(&w1, p + 4, 4);
    a += w0;
    b += w1;
  }
  uint32_t sum = a + b;
  if (words & 1) {
    uint32_t w;
    memcpy(&w, p, 4);
    sum += w;
    p += 4;
  }
  for (size_t k = words * 4; k < length; ++k, ++p) sum += uint32_t(int32_t(int8_t(*p)));
  return sum + uint32_t(length);
}
