// The one text and byte-buffer type. Content is 8-bit text, UTF-16 text or raw
// bytes; the user knows which. Two zero bytes always follow the content, so it
// reads as NUL-terminated text in either form. Wide (`W`) operations take
// positions and counts in UTF-16 code units.
#pragma once
#include <cstdarg>
#include "common/code_pages.h"
#include "core/fatal.h"
#include "core/types.h"

// Find and Replace flags.
enum : uint32_t {
  kFindIgnoreCase = 0x1,
  kFindWholeWord = 0x2,
  kFindWildcard = 0x4,         // `?` in the pattern matches any one character
  kReplaceFirstOnly = 0x8,     // Replace returns the position, or -1
  kFindSkipQuoted = 0x10,
  kFindBackward = 0x20,
  kFindReturnEnd = 0x2000,
  kFindCharSet = 0x4000,
  kFindPieces = 0x80000,       // pieces separated by `*`, in order
  kFindHighWordChars = 0x100000,
  kFindPiecesAcrossLines = 0x200000,
};

// Number parsing flags.
enum : uint32_t {
  kParseSkipWhiteBefore = 0x1,
  kParseSkipWhiteAfter = 0x2,
  kParseNoSign = 0x4,
  kParseMinimumIfNone = 0x8,
  kParseEatComma = 0x10,
  kParseDigitGroups = 0x20,
  kParseSpaceAfterSign = 0x40,  // decimal numbers only
};

// Text kinds told by the first bytes.
enum : int { kEncoding8Bit = 1, kEncodingUtf16BE = 2, kEncodingUtf16LE = 3 };

// Asked once per match; false refuses it (neither replaced nor counted).
typedef bool (*ReplaceApproval)(void* context, const char* text, int32_t position, int32_t length);
typedef bool (*ReplaceApprovalW)(void* context, const wchar16* text, int32_t position, int32_t length);

class String {
 public:
  String() : buffer_(nullptr), length_(0), capacity_(0) {}
  String(const char* text);
  String(const char* bytes, int32_t length);
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String();

  static String FromW(const wchar16* text, int32_t units = kToEnd);

  int32_t Length() const { return length_; }
  int32_t LengthW() const { return length_ / 2; }
  bool IsEmpty() const { return length_ == 0; }
  const char* Text() const;
  const wchar16* TextW() const;
  char* Data() { return buffer_; }
  const char* Data() const { return buffer_; }
  wchar16* DataW() { return reinterpret_cast<wchar16*>(buffer_); }
  int32_t Capacity() const { return capacity_; }
  bool HasBuffer() const { return buffer_ != nullptr; }

  // Storage and editing. Lengths of kToEnd read up to the terminating zero.
  void Assign(const char* bytes, int32_t length = kToEnd);
  void Assign(const String& s) { *this = s; }
  void AssignW(const wchar16* text, int32_t units = kToEnd);
  void Append(const char* bytes, int32_t length = kToEnd);
  void Append(const String& s) { Append(s.buffer_, s.length_); }
  void AppendChar(char c) { Append(&c, 1); }
  void AppendW(const wchar16* text, int32_t units = kToEnd);
  void AppendCharW(wchar16 c) { AppendW(&c, 1); }
  void Prepend(const char* bytes, int32_t length = kToEnd) { Insert(0, bytes, length); }
  void Prepend(const String& s) { Insert(0, s.buffer_, s.length_); }
  void PrependW(const wchar16* text, int32_t units = kToEnd) { InsertW(0, text, units); }
  void Insert(int32_t pos, const char* bytes, int32_t length = kToEnd);
  void Insert(int32_t pos, const String& s) { Insert(pos, s.buffer_, s.length_); }
  void InsertW(int32_t pos, const wchar16* text, int32_t units = kToEnd);
  void Erase(int32_t pos, int32_t count = kToEnd) { ReplaceRange(pos, count, nullptr, 0); }
  void EraseW(int32_t pos, int32_t count = kToEnd) { ReplaceRangeW(pos, count, nullptr, 0); }
  void Clear();  // keeps the buffer
  void SetLength(int32_t n);  // n <= 0 releases the buffer
  // As SetLength, but bytes exposed by growing are left as they are: for a
  // buffer whose bytes are written before any is read.
  void SetLengthUncleared(int32_t n);
  void SetLengthW(int32_t units) { SetLength(Double(units)); }
  void ReplaceRange(int32_t pos, int32_t count, const char* bytes, int32_t length);
  void ReplaceRangeW(int32_t pos, int32_t count, const wchar16* text, int32_t units);
  // Grows by n zero bytes under the growth rule; returns where they start.
  char* AppendSpace(int32_t n);

  // Element access: neutral values outside, fatal for the direct accessor.
  char At(int32_t pos) const;
  wchar16 AtW(int32_t pos) const;
  bool SetAt(int32_t pos, char c);
  bool SetAtW(int32_t pos, wchar16 c);
  char& operator[](int32_t pos);
  char operator[](int32_t pos) const;

  // Comparison. An absent buffer is the empty text.
  bool Equals(const String& s) const;
  bool Equals(const char* text) const;
  bool EqualsW(const wchar16* text) const;
  bool EqualsI(const char* text) const;
  bool EqualsIW(const wchar16* text) const;
  bool operator==(const String& s) const { return Equals(s); }
  bool operator!=(const String& s) const { return !Equals(s); }
  int Compare(const String& s) const;   // unsigned bytes; <0, 0, >0
  int CompareW(const String& s) const;  // unsigned code units
  bool StartsWith(const char* prefix, bool ignoreCase = false, int32_t limit = kToEnd) const;
  bool EndsWith(const char* suffix, bool ignoreCase = false, int32_t limit = kToEnd) const;
  bool StartsWithW(const wchar16* prefix, bool ignoreCase = false, int32_t limit = kToEnd) const;
  bool EndsWithW(const wchar16* suffix, bool ignoreCase = false, int32_t limit = kToEnd) const;

  // Search and replace (flags kFind*, kReplaceFirstOnly).
  int32_t Find(const char* pattern, int32_t start = 0, uint32_t flags = 0, int32_t patternLength = kToEnd) const;
  int32_t FindW(const wchar16* pattern, int32_t start = 0, uint32_t flags = 0, int32_t patternLength = kToEnd) const;
  int32_t Replace(const char* pattern, const char* replacement, uint32_t flags = 0, int32_t start = 0,
                  int32_t skip = 0, int32_t maximum = kToEnd, ReplaceApproval approve = nullptr,
                  void* context = nullptr);
  int32_t ReplaceW(const wchar16* pattern, const wchar16* replacement, uint32_t flags = 0, int32_t start = 0,
                   int32_t skip = 0, int32_t maximum = kToEnd, ReplaceApprovalW approve = nullptr,
                   void* context = nullptr);
  int32_t ReplaceChar(char from, char to, bool ignoreCase = false);
  int32_t ReplaceCharW(wchar16 from, wchar16 to, bool ignoreCase = false);
  bool Contains(char c) const { return Count(c) > 0; }
  bool ContainsW(wchar16 c) const { return CountW(c) > 0; }
  int32_t Count(char c) const;
  int32_t CountW(wchar16 c) const;

  // White space, line ends, case.
  void Trim() { TrimRight(); TrimLeft(); }
  void TrimLeft();
  void TrimRight();
  void TrimW() { TrimRightW(); TrimLeftW(); }
  void TrimLeftW();
  void TrimRightW();
  int32_t CountLineEndsAtEnd() const;
  int32_t CountLineEndsAtEndW() const;
  void MakeUpper();
  void MakeLower();
  void MakeUpperW();
  void MakeLowerW();

  // Formatted append: at most 65,535 bytes (8-bit) or code units (UTF-16) per
  // call. In the UTF-16 form %s takes a `const wchar16*`, %hs a `const char*`
  // (widened as Latin-1) and %c a wchar16.
  void AppendFormat(const char* format, ...) PS_PRINTF(2, 3);
  void AppendFormatW(const wchar16* format, ...);

  // Record formats: big-endian values at a byte offset; outside the content
  // they read 0xFFFF and -1. SwapByteOrder16 reverses each 16-bit unit.
  uint16_t BigEndian16At(int32_t offset) const;
  int32_t BigEndian32At(int32_t offset) const;
  void SwapByteOrder16();

  int Encoding() const;  // kEncoding*
  uint32_t Hash() const;

 private:
  static int32_t Double(int32_t units);
  void Adopt(char* block, int32_t length, int32_t capacity);
  void Terminate();
  void GrowFor(int32_t newLength);
  void Resize(int32_t n, bool clear);
  void AssignOutside(const char* bytes, int32_t length);

  char* buffer_;
  int32_t length_;
  int32_t capacity_;
};

// Block sizes (exposed for tests and for callers that size their own blocks).
int32_t AssignCapacity(int32_t length);
int32_t GrowCapacity(int32_t length);

// Search over plain text. textLength -1 reads up to the zero; patternLength
// kToEnd as well. Returns the position (bytes / code units) or -1.
int32_t FindText(const char* text, int32_t textLength, const char* pattern, int32_t patternLength,
                 int32_t start, uint32_t flags);
int32_t FindTextW(const wchar16* text, int32_t textLength, const wchar16* pattern, int32_t patternLength,
                  int32_t start, uint32_t flags);

// Encodings and conversions. A failed conversion empties `out` and returns
// false; an empty source empties `out` and succeeds. UTF-8 that is not
// well-formed fails rather than turning into U+FFFD. Code page -1 is the
// system ANSI code page (kCodePageAnsi); kCodePageUtf16 for FromWide copies
// the units unchanged.
int DetectEncoding(const char* bytes, int32_t length);
bool ToWide(const char* source, int32_t length, String& out, int32_t codePage);
bool FromWide(const wchar16* source, int32_t units, String& out, int32_t codePage, bool defaultChar = false);
void WidenLatin1(const char* source, int32_t length, String& out);
// Text from a file or the package to UTF-16: a UTF-16 mark is skipped and the
// rest used as it stands; EF BB BF is skipped and the rest read as UTF-8;
// anything else, and a marked text that is not well-formed UTF-8 (mark
// included), is in `codePage`.
bool DecodeText(const char* bytes, int32_t length, String& out, int32_t codePage);
// The UTF-16 form of a whole 8-bit text (ToWide); empty when it has none.
String WideText(const String& text, int32_t codePage = kCodePageAnsi);
void ReverseByteOrder16(wchar16* units, int32_t count);
int32_t LengthOfW(const wchar16* text);

// Number parsing; the cursor is advanced past what was read. When no digit is
// found the cursor is left where it was.
int32_t ParseInt(const char*& cursor, uint32_t flags = 0);
int64_t ParseInt64(const char*& cursor, uint32_t flags = 0);
int32_t ParseIntW(const wchar16*& cursor, uint32_t flags = 0);
int64_t ParseInt64W(const wchar16*& cursor, uint32_t flags = 0);
double ParseDecimal(const char*& cursor, uint32_t flags = 0);
double ParseDecimalW(const wchar16*& cursor, uint32_t flags = 0);

// Fixed text formats.
// Formatted append from an argument list, with the 65,535-byte bound.
void AppendFormatV(String& out, const char* format, va_list args);
void AppendDecimal(String& out, double value, int precision);
void AppendDecimalW(String& out, double value, int precision);
void AppendSize(String& out, int64_t size);
void AppendSizeW(String& out, int64_t size);
void AppendOrdinal(String& out, int64_t number);
void AppendOrdinalW(String& out, int64_t number);
char HexDigit(int value);
