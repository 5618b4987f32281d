// Little-endian byte output for the package format, and loads of numbers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The 24-byte file date: year, month (0 = no date), day, hour (negative = no
// time), minute, second, in universal time.
struct FileDate {
  int32_t year = 0, month = 0, day = 0, hour = -1, minute = 0, second = 0;
  bool HasDate() const { return month != 0; }
  bool HasTime() const { return hour >= 0; }
  static FileDate None() { return FileDate{}; }
  // From seconds since 1970-01-01 00:00:00 UTC.
  static FileDate FromUnix(int64_t seconds);
  bool operator==(const FileDate& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour &&
           minute == o.minute && second == o.second;
  }
  std::string Text() const;  // "2024-05-01 12:00:00 UTC", "no date"
};

class ByteWriter {
 public:
  Bytes& bytes() { return out_; }
  size_t size() const { return out_.size(); }
  void U8(uint8_t v) { out_.push_back(v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i))); }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v) { for (int i = 0; i < 8; ++i) U8(uint8_t(v >> (8 * i))); }
  void Double(double v) { uint64_t u; std::memcpy(&u, &v, 8); U64(u); }
  // A NUL-terminated 8-bit text; the caller has made sure it holds no NUL.
  void Text(const std::string& s) { Raw(s.data(), s.size()); U8(0); }
  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void Raw(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void Blob(const Bytes& b) { U32(uint32_t(b.size())); Raw(b); }
  void Date(const FileDate& d) {
    I32(d.year); I32(d.month); I32(d.day); I32(d.hour); I32(d.minute); I32(d.second);
  }
  void PatchU32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out_[at + i] = uint8_t(v >> (8 * i)); }

 private:
  Bytes out_;
};

inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void StoreU32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
inline void StoreU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
