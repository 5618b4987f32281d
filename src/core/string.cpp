// String storage: block sizes, assignment, the replace-range primitive that
// every edit goes through, and element access.
#include <cstring>

#include "core/memory.h"
#include "core/string.h"

namespace {

// Keeps a String's content in one heap block that the object owns, followed by zero bytes so that
// it reads as terminated text in 8-bit and UTF-16 form. Wide operations convert units to bytes and
// then use the byte versions. Insertions, appends and erasures meet in ReplaceRange, which grows
// the block generously, while Assign and SetLength size it closely. Both paths must settle the
// block before writing content and terminate it afterwards. A source that lies inside the string's
// own block is copied before that block is changed.
const char kEmpty[2] = {0, 0};
// Text and TextW return these for a string without a block, so their callers get terminated text
// and not a null pointer.
const wchar16 kEmptyW[1] = {0};

// Capping the capacity can't make a block too small, because CheckedLength has already refused
// lengths whose Needed size exceeds the same limit.
int32_t Clamp(int64_t size) {
  if (size > 2147483647) return 2147483647;
  return int32_t(size);
}

// Bytes a block must hold for n bytes of content: the two zero bytes, and one
// more for an odd length so that the UTF-16 view also ends on a zero unit
// inside the block.
int64_t Needed(int64_t n) { return n + 2 + (n & 1); }

// The longest length accepted is 2147483644, which needs 2147483646 bytes; anything longer is
// fatal.
int32_t CheckedLength(int64_t n) {
  if (Needed(n) > 2147483647) CORE_FATAL();
  return int32_t(n);
}

int32_t TextLength(const char* bytes, int32_t length) {
  if (!bytes) return 0;
  if (length == kToEnd) return CheckedLength(int64_t(strlen(bytes)));
  return length < 0 ? 0 : length;
}

}  // namespace

// Short texts get an exact fit: 5 bytes need 5 + 2 + 1 = 8. From 64 on there is slack, 104 bytes
// for 64 and 17408 for 16384.
int32_t AssignCapacity(int32_t n) {
  if (n < 64) return Clamp(Needed(n));
  if (n <= 16383) return n + 40;
  return Clamp(int64_t(n) + 1024);
}

// Doubling keeps repeated appends cheap: growing to 10 bytes gives a block of 34, which then
// serves up to length 32 without another reallocation.
int32_t GrowCapacity(int32_t n) {
  int64_t twice = int64_t(n) * 2;
  if (n < 128) return Clamp(twice + 14);
  if (n <= 4095) return Clamp(twice + 48);
  if (n <= 16383) return Clamp(twice + 96);
  return Clamp(twice + 2048);
}

int32_t LengthOfW(const wchar16* text) {
  if (!text) return 0;
  const wchar16* p = text;
  while (*p) p++;
  return CheckedLength(int64_t(p - text)) ;
}

// Delegating to the default constructor first matters, since Assign reads `buffer_` and
// `capacity_` to decide what to reuse or release.
String::String(const char* text) : String() { Assign(text, kToEnd); }
String::String(const char* bytes, int32_t length) : String() { Assign(bytes, length); }
String::String(const String& other) : String() { Assign(other.buffer_, other.length_); }

// The source is left empty and without a block, so only one of the two objects releases it.
String::String(String&& other) noexcept
    : buffer_(other.buffer_), length_(other.length_), capacity_(other.capacity_) {
  other.buffer_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

String& String::operator=(const String& other) {
  if (this != &other) Assign(other.buffer_, other.length_);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  // Without this test a self-move would release the block and lose the content.
  if (this != &other) {
    Release(buffer_);
    buffer_ = other.buffer_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.buffer_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

String::~String() { Release(buffer_); }

String String::FromW(const wchar16* text, int32_t units) {
  String s;
  s.AssignW(text, units);
  return s;
}

const char* String::Text() const { return buffer_ ? buffer_ : kEmpty; }
const wchar16* String::TextW() const { return buffer_ ? reinterpret_cast<const wchar16*>(buffer_) : kEmptyW; }

// Saturates instead of overflowing, so a count of kToEnd stays kToEnd in bytes and ReplaceRange
// cuts it to what is left.
int32_t String::Double(int32_t units) {
  if (units >= kToEnd / 2) return kToEnd;
  if (units <= -(kToEnd / 2)) return -kToEnd;
  return units * 2;
}

// Needs a block of at least Needed(length_) bytes. For length 5 it clears bytes 5, 6 and 7: byte 5
// completes the third unit, and bytes 6 and 7 form the zero unit.
void String::Terminate() {
  buffer_[length_] = 0;
  buffer_[length_ + 1] = 0;
  if (length_ & 1) buffer_[length_ + 2] = 0;
}

// Takes ownership of `block`, whose content must already be in place because the old block is
// released first.
void String::Adopt(char* block, int32_t length, int32_t capacity) {
  Release(buffer_);
  buffer_ = block;
  length_ = length;
  capacity_ = capacity;
  Terminate();
}

void String::SetLength(int32_t n) { Resize(n, true); }

void String::SetLengthUncleared(int32_t n) { Resize(n, false); }

void String::Resize(int32_t n, bool clear) {
  if (n <= 0) {
    Release(buffer_);
    buffer_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    return;
  }
  CheckedLength(n);
  if (!buffer_ || capacity_ < Needed(n) || n < capacity_ - 1024) {
    int32_t capacity = AssignCapacity(n);
    buffer_ = static_cast<char*>(buffer_ ? Reallocate(buffer_, capacity) : Allocate(capacity));
    capacity_ = capacity;
    if (length_ > n) length_ = n;
  }
  // Bytes exposed by growing read as zero rather than as old heap contents.
  if (clear && n > length_) memset(buffer_ + length_, 0, n - length_);
  length_ = n;
  Terminate();
}

void String::Assign(const char* bytes, int32_t length) {
  length = TextLength(bytes, length);
  // Tested against the capacity, not the length, so a pointer just past the content also counts as
  // inside.
  bool inside = buffer_ && bytes >= buffer_ && bytes < buffer_ + capacity_;
  if (!inside) {
    AssignOutside(bytes, length);
    return;
  }
  // A piece of our own content can't run past its end: for "abcdef", assigning 10 bytes from
  // offset 2 is cut to 4 and gives "cdef".
  if (length > buffer_ + length_ - bytes) length = int32_t(buffer_ + length_ - bytes);
  if (length < 0) length = 0;
  if (bytes == buffer_ && length == length_) return;
  if (length == 0) {
    SetLength(0);
    return;
  }
  int32_t capacity = AssignCapacity(length);
  // The piece is copied to a fresh block before Adopt releases the one it points into.
  char* block = static_cast<char*>(Allocate(capacity));
  memcpy(block, bytes, length);
  Adopt(block, length, capacity);
}

// `bytes` must lie outside our block, since SetLength may move or release it before the copy.
void String::AssignOutside(const char* bytes, int32_t length) {
  SetLength(length);
  if (length > 0) memcpy(buffer_, bytes, length);
}

void String::AssignW(const wchar16* text, int32_t units) {
  // Must be measured in units here, because a byte scan would stop at the zero high byte of the
  // first ASCII character.
  if (units == kToEnd) units = LengthOfW(text);
  Assign(reinterpret_cast<const char*>(text), text ? Double(units < 0 ? 0 : units) : 0);
}

void String::Append(const char* bytes, int32_t length) { ReplaceRange(length_, 0, bytes, length); }

void String::AppendW(const wchar16* text, int32_t units) { InsertW(kToEnd, text, units); }

void String::Insert(int32_t pos, const char* bytes, int32_t length) { ReplaceRange(pos, 0, bytes, length); }

void String::InsertW(int32_t pos, const wchar16* text, int32_t units) {
  if (units == kToEnd) units = LengthOfW(text);
  // kToEnd means the byte length itself, so text is added after an odd last byte and not over it.
  ReplaceRange(pos == kToEnd ? length_ : Double(pos), 0, reinterpret_cast<const char*>(text),
               text ? Double(units < 0 ? 0 : units) : 0);
}

void String::ReplaceRangeW(int32_t pos, int32_t count, const wchar16* text, int32_t units) {
  if (units == kToEnd) units = LengthOfW(text);
  ReplaceRange(Double(pos), Double(count), reinterpret_cast<const char*>(text),
               text ? Double(units < 0 ? 0 : units) : 0);
}

void String::ReplaceRange(int32_t pos, int32_t count, const char* bytes, int32_t length) {
  length = TextLength(bytes, length);
  // `pos` is brought into range before `count`, whose limit depends on it.
  if (pos < 0) pos = 0;
  if (pos > length_) pos = length_;
  if (count < 0) count = 0;
  if (count > length_ - pos) count = length_ - pos;
  if (length > 0 && buffer_ && bytes >= buffer_ && bytes < buffer_ + capacity_) {
    // The source moves while we edit: work from a copy.
    String copy(bytes, length);
    ReplaceRange(pos, count, copy.buffer_, copy.length_);
    return;
  }
  int32_t newLength = CheckedLength(int64_t(length_) - count + length);
  // Spares an empty edit of an absent string from allocating a block.
  if (!buffer_ && newLength == 0) return;
  GrowFor(newLength);
  int32_t tail = length_ - pos - count;
  // The tail moves before the new bytes overwrite it. Replacing 2 bytes at 1 in "abcdef" with
  // "XYZ" shifts "def" from 3 to 4 and gives "aXYZdef". Equal lengths leave the tail in place.
  if (tail > 0 && count != length) memmove(buffer_ + pos + length, buffer_ + pos + count, tail);
  if (length > 0) memcpy(buffer_ + pos, bytes, length);
  length_ = newLength;
  Terminate();
}

void String::GrowFor(int32_t newLength) {
  if (buffer_ && capacity_ >= Needed(newLength)) return;
  int32_t capacity = GrowCapacity(newLength);
  buffer_ = static_cast<char*>(buffer_ ? Reallocate(buffer_, capacity) : Allocate(capacity));
  capacity_ = capacity;
}

// The returned pointer holds only until an edit moves or releases the block. With n <= 0 nothing
// grows, and the result is the end of the content, or null without a block.
char* String::AppendSpace(int32_t n) {
  if (n <= 0) return buffer_ ? buffer_ + length_ : nullptr;
  int32_t old = length_;
  int32_t newLength = CheckedLength(int64_t(length_) + n);
  GrowFor(newLength);
  memset(buffer_ + old, 0, n);
  length_ = newLength;
  Terminate();
  return buffer_ + old;
}

void String::Clear() {
  if (!buffer_) return;
  length_ = 0;
  Terminate();
}

char String::At(int32_t pos) const { return pos >= 0 && pos < length_ ? buffer_[pos] : 0; }

// LengthW rounds down, so an odd last byte is out of reach here.
wchar16 String::AtW(int32_t pos) const { return pos >= 0 && pos < LengthW() ? TextW()[pos] : 0xFFFF; }

bool String::SetAt(int32_t pos, char c) {
  if (pos < 0 || pos >= length_) return false;
  buffer_[pos] = c;
  return true;
}

bool String::SetAtW(int32_t pos, wchar16 c) {
  if (pos < 0 || pos >= LengthW()) return false;
  DataW()[pos] = c;
  return true;
}

char& String::operator[](int32_t pos) {
  // The position just past the content is fatal too, so the terminator can't be reached this way.
  if (pos < 0 || pos >= length_) CORE_FATAL();
  return buffer_[pos];
}

char String::operator[](int32_t pos) const {
  if (pos < 0 || pos >= length_) CORE_FATAL();
  return buffer_[pos];
}

uint16_t String::BigEndian16At(int32_t offset) const {
  // Subtracting from the length avoids overflow in `offset + 2`. A stored FF FF reads the same as
  // a position outside.
  if (offset < 0 || offset > length_ - 2) return 0xFFFF;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer_) + offset;
  return uint16_t(p[0] << 8 | p[1]);
}

int32_t String::BigEndian32At(int32_t offset) const {
  if (offset < 0 || offset > length_ - 4) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer_) + offset;
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

void ReverseByteOrder16(wchar16* units, int32_t count) {
  for (int32_t i = 0; i < count; i++) units[i] = wchar16(units[i] << 8 | units[i] >> 8);
}

void String::SwapByteOrder16() {
  if (buffer_) ReverseByteOrder16(DataW(), LengthW());
}

int DetectEncoding(const char* bytes, int32_t length) {
  if (!bytes || length < 2) return kEncoding8Bit;
  unsigned char a = bytes[0], b = bytes[1];
  if (a == 0xFF && b == 0xFE) return kEncodingUtf16LE;
  if (a == 0xFE && b == 0xFF) return kEncodingUtf16BE;
  return kEncoding8Bit;
}

int String::Encoding() const { return DetectEncoding(buffer_, length_); }

// Adds up little-endian words with wraparound, so texts with the same words in another order
// collide; equal hashes don't prove equal texts.
uint32_t String::Hash() const {
  uint32_t sum = 0x79E2BC9D;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(Text());
  int32_t words = length_ / 4;
  for (int32_t i = 0; i < words; i++, p += 4)
    sum += uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  // The last one to three bytes are added sign-extended: 0xFF adds -1, not 255.
  for (int32_t i = words * 4; i < length_; i++, p++) sum += uint32_t(int32_t(static_cast<signed char>(*p)));
  return sum + uint32_t(length_);
}
