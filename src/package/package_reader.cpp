/*
 * Implements the bounded cursor that the package parsers read through. The number readers go
 * through Copy, while Bytes goes through Take; Text does its own search for the NUL. All of them
 * move p_ forward and set overrun_ when the data falls short, and nothing but Reset clears that
 * flag. A caller can thus read many items and test once at the end.
 */
#include "package/package_reader.h"

#include <cstring>

void PackageReader::Reset(const void* data, size_t size) {
  begin_ = p_ = static_cast<const uint8_t*>(data);
  // A null pointer counts as empty data whatever size says.
  end_ = begin_ ? begin_ + size : begin_;
  overrun_ = false;
}

void PackageReader::Copy(void* out, size_t n) {
  size_t have = Remaining();
  if (have >= n) {
    if (n) std::memcpy(out, p_, n);
    p_ += n;
    return;
  }
  // With the two bytes 05 01 left, U32 gets 05 01 00 00 and returns 261, with the reader now
  // overrun.
  if (have) std::memcpy(out, p_, have);
  std::memset(static_cast<uint8_t*>(out) + have, 0, n - have);
  p_ = end_;
  overrun_ = true;
}

uint8_t PackageReader::Byte() {
  uint8_t b;
  Copy(&b, 1);
  return b;
}

uint16_t PackageReader::U16() {
  uint8_t b[2];
  Copy(b, 2);
  return uint16_t(b[0] | b[1] << 8);
}

uint32_t PackageReader::U32() {
  uint8_t b[4];
  Copy(b, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t PackageReader::U64() {
  // Read in a statement of its own, so the low half is sure to be taken from the stream first.
  uint64_t low = U32();
  return low | uint64_t(U32()) << 32;
}

double PackageReader::Double() {
  uint64_t bits = U64();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

String PackageReader::Text() {
  const uint8_t* start = p_;
  const void* nul = start ? std::memchr(start, 0, Remaining()) : nullptr;
  if (!nul) {
    p_ = end_;
    overrun_ = true;
    return String(reinterpret_cast<const char*>(start), int32_t(end_ - start));
  }
  const uint8_t* stop = static_cast<const uint8_t*>(nul);
  p_ = stop + 1;
  return String(reinterpret_cast<const char*>(start), int32_t(stop - start));
}

String PackageReader::Bytes(size_t n) {
  const uint8_t* at = Take(n);
  if (!at) return String();
  return String(reinterpret_cast<const char*>(at), int32_t(n));
}

const uint8_t* PackageReader::Take(size_t n) {
  // Compares against what is left instead of computing p_ + n, which could wrap for a huge n.
  if (Remaining() < n) {
    p_ = end_;
    overrun_ = true;
    return nullptr;
  }
  const uint8_t* at = p_;
  p_ += n;
  return at;
}

PackageFileDate PackageReader::Date() {
  PackageFileDate d;
  d.year = I32();
  d.month = I32();
  d.day = I32();
  d.hour = I32();
  d.minute = I32();
  d.second = I32();
  return d;
}
