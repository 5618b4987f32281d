// zlib checks gzip streams with a table-driven CRC-32 whose tables cost the
// engine some 8 KB. The engine inflates zlib streams only, which carry an
// Adler-32 instead, so the CRC is never asked for; this bitwise form stands
// in for zlib's (the linker then leaves zlib's out) and still gives the right
// value if it ever is.
#include <zlib.h>

#include <cstdint>

uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
  if (!buf) return 0;
  uint32_t c = uint32_t(crc) ^ 0xFFFFFFFFu;
  while (len--) {
    c ^= *buf++;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}
