/*
 * Works out the texts and bytes that shortcuts and their documents need, without calling Windows.
 * The functions share no state and work on their arguments alone. Link texts are cleaned, split or
 * completed here before a link is written, and a stored bitmap gets the header that makes it a
 * file.
 */
#include "engine/shortcut_rules.h"

#include "core/path.h"

namespace {

// Goes from the highest byte down, so the bytes 28 00 00 00 give 40.
uint32_t Little(const String& bytes, int32_t offset, int32_t size) {
  uint32_t value = 0;
  for (int32_t i = size - 1; i >= 0; --i) value = (value << 8) | uint8_t(bytes.At(offset + i));
  return value;
}

void AppendLittle(String& out, uint32_t value, int32_t size) {
  for (int32_t i = 0; i < size; ++i) out.AppendChar(char(value >> (8 * i)));
}

}  // namespace

String LinkWorkingDirectoryW(const String& directoryW) {
  String dir = directoryW;
  dir.TrimW();
  int32_t n = dir.LengthW();
  if (n > 0 && dir.AtW(n - 1) == u'\\') dir.SetLengthW(--n);
  // "C:\" has just become "C:", which alone would mean the current folder of that drive, so the
  // root backslash goes back on.
  if (n == 2 && dir.AtW(1) == u':') dir.AppendCharW(u'\\');
  return dir;
}

void AddLinkExtensionW(String& pathW) {
  if (pathW.FindW(u".LNK", 0, kFindIgnoreCase) < 0) pathW.AppendW(u".LNK");
}

void TrimAndUnquote(String& text) {
  text.Trim();
  int32_t n = text.Length();
  // The length test keeps a lone quote from counting as both ends of a pair.
  if (n >= 2 && text.At(0) == '"' && text.At(n - 1) == '"') {
    text.SetLength(n - 1);
    text.Erase(0, 1);
  }
}

bool TakeTargetFromArguments(String& arguments, String& target) {
  // Expanded arguments may carry the UTF-8 mark; both parts keep it.
  const char* mark = arguments.At(0) == '|' ? "|" : "";
  String rest(arguments.Text() + (*mark ? 1 : 0));
  if (!rest.StartsWith("~\"")) return false;
  String quoted;
  int32_t i = 2;
  for (; i < rest.Length(); ++i) {
    char c = rest.At(i);
    // ~"a ""b"" c" /x gives the target a "b" c and leaves /x as the arguments.
    if (c == '"' && rest.At(i + 1) != '"') break;
    if (c == '"') ++i;  // a doubled quote stands for one
    quoted.AppendChar(c);
  }
  quoted.Trim();
  if (*mark) quoted.Prepend(mark);
  // Skips the closing quote too; when the quote was never closed, the target took everything and
  // no arguments remain.
  rest.Erase(0, i < rest.Length() ? i + 1 : i);
  rest.TrimLeft();
  if (*mark && !rest.IsEmpty()) rest.Prepend(mark);
  target = quoted;
  arguments = rest;
  return true;
}

String DefaultShortcutNameW(const String& messageW, const String& targetW) {
  String name = messageW;
  String file = FileNamePartW(targetW.TextW());
  name.ReplaceW(u"%s", file.TextW(), kReplaceFirstOnly);
  return name;
}

String DocumentFileName(const char* stem, int32_t number, bool only) {
  String name(stem);
  if (!only) name.AppendFormat("%d", int(number));
  name.Append(".txt");
  return name;
}

String BitmapFileHeader(const String& bitmap) {
  String header;
  const uint32_t infoSize = Little(bitmap, 0, 4);
  if (bitmap.Length() < 12 || infoSize < 12 || infoSize > uint32_t(bitmap.Length())) return header;
  // The colour table sits between the information header and the pixels.
  const bool core = infoSize < 40;  // the old 12-byte header: 3-byte entries
  const uint32_t bits = Little(bitmap, core ? 10 : 14, 2);
  uint32_t colours = core ? 0 : Little(bitmap, 32, 4);
  // A zero count means the full palette: 8 bits give 256 entries, so a 40-byte header has its
  // pixels 40 + 256 * 4 = 1064 bytes in, or 1078 with the file header.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  uint32_t offset = infoSize + colours * (core ? 3 : 4);
  // Longer headers hold the masks inside themselves, so only the 40-byte one needs the 12 bytes
  // added.
  if (infoSize == 40 && Little(bitmap, 16, 4) == 3) offset += 12;  // BI_BITFIELDS masks follow the header
  header.Append("BM");
  AppendLittle(header, uint32_t(bitmap.Length()) + 14, 4);
  AppendLittle(header, 0, 4);
  AppendLittle(header, 14 + offset, 4);
  return header;
}
