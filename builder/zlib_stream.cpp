#include "zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <libdeflate.h>

namespace {

// zlib's stream of the data ending in a sync flush (byte-aligned, not final),
// for a padded stream to go on from: libdeflate has no such flush.
Bytes SyncFlushed(const uint8_t* data, size_t size, int level) {
  z_stream z{};
  deflateInit(&z, level);
  Bytes out(deflateBound(&z, uLong(size)) + 64);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_SYNC_FLUSH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Empty deflate blocks of exactly n bytes, the last one final, starting on a
// byte boundary. Fixed-code empty blocks are 10 bits, stored empty blocks 5
// bytes (non-final, aligned) or 3 bits plus alignment plus 4 bytes (final).
std::optional<Bytes> Filler(size_t n) {
  auto fixedOnly = [](size_t m) { return (10 * m + 7) / 8; };
  auto fixedThenStored = [](size_t k) { return (10 * k + 3 + 7) / 8 + 4; };
  // Five-byte stored blocks take up the bulk and at most 24 fixed blocks settle the rest: n = 100
  // ends up as 13 stored blocks (65 bytes), then 24 fixed ones and a final stored one (35 bytes).
  size_t s0 = n > 40 ? (n - 40) / 5 : 0;
  for (size_t s = s0; 5 * s <= n; ++s) {
    size_t r = n - 5 * s;
    for (size_t m = 0; m <= 24; ++m) {
      bool a = m >= 1 && fixedOnly(m) == r;
      bool b = fixedThenStored(m) == r;
      if (!a && !b) continue;
      Bytes out;
      for (size_t i = 0; i < s; ++i) out.insert(out.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
      uint32_t acc = 0;
      int bits = 0;
      auto put = [&](uint32_t v, int count) {
        acc |= v << bits;
        bits += count;
        while (bits >= 8) {
          out.push_back(uint8_t(acc));
          acc >>= 8;
          bits -= 8;
        }
      };
      size_t fixedCount = a ? m : m;
      for (size_t i = 0; i < fixedCount; ++i) {
        bool final = a && i + 1 == fixedCount;
        put(final ? 1 : 0, 1);
        put(1, 2);  // fixed codes
        put(0, 7);  // end of block
      }
      if (!a) {
        put(1, 1);
        put(0, 2);  // stored
        if (bits) put(0, 8 - bits);
        out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
      } else if (bits) {
        put(0, 8 - bits);
      }
      if (out.size() == n) return out;
    }
  }
  return std::nullopt;
}

}  // namespace

bool GainsNothingFromDeflate(const uint8_t* data, size_t size) {
  const size_t chunk = 65536;
  if (size < chunk) return false;
  // The last window ends at the data's end, overlapping the one before.
  for (size_t at = 0;; at = std::min(at + chunk, size - chunk)) {
    uint32_t count[256] = {};
    for (size_t i = 0; i < chunk; ++i) ++count[data[at + i]];
    double bits = 0;
    for (uint32_t c : count) {
      if (c) bits -= double(c) * std::log2(double(c) / chunk);
    }
    // Random data has 7.997 (within 0.0003); deflate gains nothing from
    // up to 600 bytes of text among it, which gives 7.996.
    if (bits < 7.995 * chunk) return false;
    if (at + chunk == size) break;
  }
  // Repeats as deflate would find them, one probe per position.
  std::vector<uint32_t> last(1 << 15, 0);  // position + 1 of an 8-byte string by its hash
  size_t repeated = 0;
  for (size_t i = 0; i + 8 <= size;) {
    uint64_t v;
    std::memcpy(&v, data + i, 8);
    uint32_t h = uint32_t((v * 0x9E3779B97F4A7C15ull) >> 49);
    size_t seen = last[h];
    last[h] = uint32_t(i + 1);
    if (seen && i - (seen - 1) <= 32768 && std::memcmp(data + seen - 1, data + i, 8) == 0) {
      size_t n = 8;
      while (i + n < size && n < 258 && data[seen - 1 + n] == data[i + n]) ++n;
      repeated += n;
      i += n;
    } else {
      ++i;
    }
  }
  return repeated * 1024 < size;
}

namespace {

// A compressor sets up its match finder's tables once; each core keeps one
// for the level it last used.
struct HeldCompressor {
  int level = -1;
  libdeflate_compressor* compressor = nullptr;
  ~HeldCompressor() { libdeflate_free_compressor(compressor); }
};

libdeflate_compressor* CompressorFor(int level) {
  thread_local HeldCompressor held;
  if (held.level != level) {
    libdeflate_free_compressor(held.compressor);
    held.compressor = libdeflate_alloc_compressor(level);
    held.level = held.compressor ? level : -1;
  }
  if (!held.compressor) throw std::bad_alloc();
  return held.compressor;
}

}  // namespace

// libdeflate's levels have zlib's meaning; at 9, text comes out 4.5 % smaller
// than from zlib, in half the time. Its levels 10 to 12, which choose matches
// by their cost, make text 1.7 % smaller again but take three times as long:
// more than a build on all cores can spare.
Bytes Deflate(const uint8_t* data, size_t size, int level, size_t headRoom) {
  libdeflate_compressor* c = CompressorFor(level);
  Bytes out(headRoom + libdeflate_zlib_compress_bound(c, size));
  size_t written = libdeflate_zlib_compress(c, data, size, out.data() + headRoom, out.size() - headRoom);
  out.resize(headRoom + written);
  if (out.size() < out.capacity() / 4 * 3) out.shrink_to_fit();
  return out;
}

size_t PaddedDeflateMinimum(const uint8_t* data, size_t size, int level) {
  return SyncFlushed(data, size, level).size() + 2 + 4;
}

std::optional<Bytes> DeflateToSize(const uint8_t* data, size_t size, int level, size_t total) {
  Bytes head = SyncFlushed(data, size, level);
  if (total < head.size() + 2 + 4) return std::nullopt;
  std::optional<Bytes> fill = Filler(total - head.size() - 4);
  if (!fill) return std::nullopt;
  head.insert(head.end(), fill->begin(), fill->end());
  uLong adler = adler32(adler32(0, nullptr, 0), data, uInt(size));
  for (int i = 3; i >= 0; --i) head.push_back(uint8_t(adler >> (8 * i)));
  return head;
}
