// A forward cursor over package bytes in memory. Every read is bounded by the
// bytes it was given: a read past the end yields zeros for the missing part
// (a text stops there) and marks the reader as overrun, so that the caller
// can report the damaged package with the code of its nearest rule.
#pragma once
#include "core/string.h"
#include "package/file_date.h"

class PackageReader {
 public:
  PackageReader() : begin_(nullptr), end_(nullptr), p_(nullptr), overrun_(false) {}
  PackageReader(const void* data, size_t size) { Reset(data, size); }
  void Reset(const void* data, size_t size);

  uint8_t Byte();
  bool Bool() { return Byte() != 0; }
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return int32_t(U32()); }
  uint64_t U64();
  double Double();
  // Up to and including the next NUL; the NUL is not part of the text.
  String Text();
  // A copy of n bytes. When fewer are left, the rest is consumed, the reader
  // is overrun and the result is empty (no allocation of a length that the
  // data cannot back).
  String Bytes(size_t n);
  // A 32-bit length, then that many bytes.
  String Blob() { return Bytes(U32()); }
  PackageFileDate Date();
  // The next n bytes in place, or nullptr (overrun) when fewer are left.
  const uint8_t* Take(size_t n);

  size_t Position() const { return size_t(p_ - begin_); }
  size_t Remaining() const { return size_t(end_ - p_); }
  const uint8_t* Current() const { return p_; }
  bool Overrun() const { return overrun_; }

 private:
  // Copies n bytes out, zero-filling what is missing.
  void Copy(void* out, size_t n);

  const uint8_t* begin_;
  const uint8_t* end_;
  const uint8_t* p_;
  bool overrun_;
};
