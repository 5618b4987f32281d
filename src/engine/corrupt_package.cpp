#include "engine/corrupt_package.h"

#include "common/exit_codes.h"
#include "common/message_numbers.h"
#include "core/fatal.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {

const char kBuiltInText[] =
    "This installation program is corrupt.  This is usually caused by a faulty download, but it can also be "
    "caused by a virus on your computer.  The installation cannot proceed.\r\n\r\nDelete the corrupted installer "
    "(to prevent caching), then re-download it.  If the problem persists, check your system for viruses.\r\n\r\n"
    "Error code: %d";

}  // namespace

String CorruptPackageText(SetupState& state, int code) {
  String formatW;
  if (state.languages.loaded) formatW = MessageCopy(state, kMsgCorruptPackage);
  // Also taken when languages are loaded but the message is empty, so the format has text either
  // way.
  if (formatW.IsEmpty()) WidenLatin1(kBuiltInText, kToEnd, formatW);
  MessageArg arg = MessageArg::Number(code);
  String textW = FillMessage(formatW, &arg, 1);
  String text;
  FromWide(textW.TextW(), textW.LengthW(), text, kCodePageAnsi, true);
  return text;
}

void ReportCorruptPackage(SetupState& state, int code) {
  String text = CorruptPackageText(state, code);
  FatalWithCode(kExitCorruptPackage, "%s", text.Text());
}
