// The two checksums of an installer, summed over data that comes in pieces
// (blocks, headers, padding) without joining them first: the same values as
// over the joined bytes, at the speed of reading memory.
#pragma once
#include <cstddef>
#include <cstdint>

// The package checksum (common/checksum.h) of everything added so far.
class PackageSum {
 public:
  void Add(const uint8_t* data, size_t size);
  uint32_t Value() const;

 private:
  uint64_t words_ = 0;   // complete little-endian words, summed modulo 2^32 at the end
  uint64_t length_ = 0;
  uint32_t open_ = 0;    // the bytes of a word begun and not yet complete
};

// What bytes [from, from + size) of some data of `total` bytes add to its
// package checksum: kChecksumStart, the length and the shares of ranges that
// cover the data once add up to PackageChecksum of the whole.
uint32_t PackageSumShare(const uint8_t* bytes, size_t size, uint64_t from, uint64_t total);

// The PE image checksum: 16-bit little-endian words added with end-around
// carry, plus the file's length. The checksum field must be given as zeros.
class PeImageSum {
 public:
  void Add(const uint8_t* data, size_t size);
  void AddZeros(size_t count) { length_ += count; }
  uint32_t Value() const;

 private:
  uint64_t sum_ = 0;
  uint64_t length_ = 0;
};
