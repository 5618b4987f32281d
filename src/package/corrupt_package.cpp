/*
 * Builds the damaged-package report and ends the process with it. The text comes from the
 * package's language table once that is loaded, otherwise from the built-in English; either way
 * the same filler puts in the code.
 */
#include "package/corrupt_package.h"

#include "core/fatal.h"
#include "engine/setup_state.h"
#include "package/language_table.h"

namespace {

const char kBuiltInText[] =
    "This installation program is corrupt.  This is usually caused by a faulty download, but it can also be "
    "caused by a virus on your computer.  The installation cannot proceed.\r\n\r\nDelete the corrupted installer "
    "(to prevent caching), then re-download it.  If the problem persists, check your system for viruses.\r\n\r\n"
    "Error code: %d";

// The package's text is a format from outside: it is filled by hand, so a
// stray %s in it cannot reach printf.
String FillCode(const String& format, int code) {
  String out;
  const char* p = format.Text();
  bool filled = false;
  while (*p) {
    // A doubled percent is taken first, so "%%d" gives "%d" and uses up no code. A lone percent at
    // the end is copied.
    if (p[0] == '%' && p[1] == '%') {
      out.AppendChar('%');
      p += 2;
    } else if (!filled && p[0] == '%' && p[1] == 'd') {
      out.AppendFormat("%d", code);
      filled = true;
      p += 2;
    } else {
      out.AppendChar(*p++);
    }
  }
  return out;
}

}  // namespace

String CorruptPackageText(SetupState& state, int code) {
  if (state.languages.loaded) {
    const String& message = Message(state, 13);
    if (!message.IsEmpty()) return FillCode(message, code);
  }
  return FillCode(String(kBuiltInText), code);
}

void ReportCorruptPackage(SetupState& state, int code) {
  String text = CorruptPackageText(state, code);
  // The finished text can still hold percent signs, so it goes in as an argument, not as the
  // format.
  Fatal("%s", text.Text());
}
