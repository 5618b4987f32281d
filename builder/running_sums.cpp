#include "running_sums.h"

#include <algorithm>
#include <cstring>

#include "common/checksum.h"

namespace {

// A little-endian word of the data; one load on the machines psbuild runs on.
inline uint32_t Word32(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
#else
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
#endif
}

inline uint32_t Word16(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
#else
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
#endif
}

}  // namespace

void PackageSum::Add(const uint8_t* p, size_t n) {
  // Finish the word the last piece began.
  while (n && length_ % 4) {
    open_ |= uint32_t(*p++) << (8 * (length_ % 4));
    --n;
    if (++length_ % 4 == 0) {
      words_ += open_;
      open_ = 0;
    }
  }
  size_t words = n / 4;
  uint64_t sum = 0;
  for (size_t i = 0; i < words; ++i) sum += Word32(p + 4 * i);
  words_ += sum;
  p += 4 * words;
  n -= 4 * words;
  length_ += 4 * words;
  for (size_t i = 0; i < n; ++i) open_ |= uint32_t(p[i]) << (8 * i);
  length_ += n;
}

uint32_t PackageSum::Value() const {
  uint32_t sum = kChecksumStart + uint32_t(words_);
  // The 1 to 3 bytes after the last whole word count one by one, signed.
  for (uint64_t i = 0; i < length_ % 4; ++i) sum += uint32_t(int32_t(int8_t(uint8_t(open_ >> (8 * i)))));
  return sum + uint32_t(length_);
}

uint32_t PackageSumShare(const uint8_t* p, size_t n, uint64_t from, uint64_t total) {
  const uint64_t whole = total / 4 * 4;  // bytes beyond count one by one, signed
  uint64_t at = from, end = from + n;
  uint64_t sum = 0;
  auto byte = [&](uint64_t i) {
    uint8_t b = p[i - from];
    sum += i < whole ? uint64_t(b) << (8 * (i % 4)) : uint64_t(uint32_t(int32_t(int8_t(b))));
  };
  while (at < end && (at % 4 || at >= whole)) byte(at++);
  uint64_t words = (std::min(end, whole) - std::min(at, whole)) / 4;
  uint64_t bulk = 0;
  for (uint64_t i = 0; i < words; ++i) bulk += Word32(p + (at - from) + 4 * i);
  sum += bulk;
  at += 4 * words;
  while (at < end) byte(at++);
  return uint32_t(sum);
}

void PeImageSum::Add(const uint8_t* p, size_t n) {
  if (n && length_ % 2) {
    sum_ += uint32_t(*p++) << 8;
    --n;
    ++length_;
  }
  size_t words = n / 2;
  uint64_t sum = 0;
  for (size_t i = 0; i < words; ++i) sum += Word16(p + 2 * i);
  sum_ += sum;
  length_ += 2 * words;
  if (n % 2) {
    sum_ += p[n - 1];
    ++length_;
  }
}

uint32_t PeImageSum::Value() const {
  // Folding once at the end gives what folding after every word gives: both
  // are the ones' complement sum, and neither reaches 0 unless all words are 0.
  uint64_t sum = sum_;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return uint32_t(sum) + uint32_t(length_);
}
