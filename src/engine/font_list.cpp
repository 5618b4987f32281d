#include "engine/font_list.h"

#include "common/package_names.h"

namespace {

bool NextQuoted(const String& text, int32_t& at, String& quoted) {
  int32_t open = text.Find("\"", at);
  int32_t close = open < 0 ? -1 : text.Find("\"", open + 1);
  if (close < 0) return false;
  quoted.Assign(text.Data() + open + 1, close - open - 1);
  at = close + 1;
  return true;
}

}  // namespace

bool NextFontEntry(const String& list, int32_t& at, String& description, String& file) {
  while (NextQuoted(list, at, description) && NextQuoted(list, at, file)) {
    if (CheckPackageName(file.Text(), file.Length(), NameUse::kFile) == NameProblem::kNone) return true;
  }
  return false;
}
