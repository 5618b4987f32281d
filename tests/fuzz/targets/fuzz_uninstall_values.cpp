// The values of an uninstall entry that the uninstaller reads back, which
// anybody with the rights may have edited: numbers and colours, the font
// list (whose file names must stay in the Fonts folder), and the names the
// engine joins to its folders.
#include <cstdint>
#include <cstdlib>

#include "common/package_names.h"
#include "engine/font_list.h"
#include "uninstall/uninstall_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const String text(reinterpret_cast<const char*>(data), int32_t(size));
  const char* cursor = text.Text();
  ParseInt64(cursor, kParseSkipWhiteBefore);
  cursor = text.Text();
  ParseDecimal(cursor, kParseSkipWhiteBefore);
  ColourOfText(text);
  int32_t at = 0, entries = 0;
  String description, file;
  while (NextFontEntry(text, at, description, file)) {
    if (at > text.Length() || ++entries > text.Length()) abort();
    if (CheckPackageName(file.Text(), file.Length(), NameUse::kFile) != NameProblem::kNone) abort();
  }
  for (NameUse use : {NameUse::kFile, NameUse::kFolder, NameUse::kPath}) {
    CheckPackageName(text.Text(), text.Length(), use);
  }
  return 0;
}
