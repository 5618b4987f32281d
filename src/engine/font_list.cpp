#include "engine/font_list.h"

#include "common/package_names.h"
#include "engine/shared_files.h"

bool NextFontEntry(const String& list, int32_t& at, String& description, String& file) {
  while (NextQuoted(list, at, description) && NextQuoted(list, at, file)) {
    if (CheckPackageName(file.Text(), file.Length(), NameUse::kFile) == NameProblem::kNone) return true;
  }
  return false;
}
