#include "uninstall/self_removal.h"

#include "core/path.h"
#include "engine/batches.h"

namespace {

bool IsAscii(const String& textW) {
  for (int32_t i = 0; i < textW.LengthW(); ++i)
    if (textW.AtW(i) >= 0x80) return false;
  return true;
}

PathForm gShortForm = nullptr;

// `before`, the path in quotes, `after`. A name beyond ASCII goes by its
// short form when that is ASCII: some interpreters read the batch in their
// OEM code page whatever "chcp" said, and the short form names the same
// folder everywhere. Without short names the UTF-8 text stays.
void AppendQuoted(String& text, const char16_t* before, const String& pathW, const char16_t* after) {
  text.AppendW(before);
  text.AppendW(u"\"");
  String shortW;
  if (gShortForm && !IsAscii(pathW)) shortW = gShortForm(pathW);
  text.Append(!shortW.IsEmpty() && IsAscii(shortW) ? shortW : pathW);
  text.AppendW(u"\"");
  text.AppendW(after);
}

void AppendLine(String& text, const char16_t* command, const String& pathW) {
  AppendQuoted(text, command, pathW, u"\r\n");
}

bool EndsInSeparator(const String& s) { return s.LengthW() > 0 && s.AtW(s.LengthW() - 1) == u'\\'; }

}  // namespace

const char16_t kSelfRemovalBatchName[] = u"delunins.bat";

String SelfRemovalScript(const String& exeW, const String& installDirW, const String& subdirW,
                         const String& batchW, PathForm shortForm) {
  gShortForm = shortForm;
  String text;
  if (exeW.LengthW() > 0) {
    text.AppendW(u":Repeat\r\n");
    AppendLine(text, u"del ", exeW);
    AppendQuoted(text, u"if exist ", exeW, u" goto Repeat\r\n");
  }
  // The loop only knows the file is gone; the process may still be ending.
  text.AppendW(u"CHOICE /T 3 /D Y\r\n");

  // Deepest first: rd removes a folder only when nothing is left in it.
  String sub = subdirW;
  while (sub.LengthW() > 0 && sub.AtW(0) == u'\\') sub.EraseW(0, 1);
  for (int lines = 0; lines < 50; ++lines) {
    while (EndsInSeparator(sub)) sub.SetLengthW(sub.LengthW() - 1);
    if (sub.LengthW() == 0) break;
    AppendLine(text, u"rd ", JoinPathW(installDirW.TextW(), sub.TextW()));
    int32_t cut = sub.LengthW();
    while (cut > 0 && sub.AtW(cut - 1) != u'\\') --cut;
    sub.SetLengthW(cut);
  }
  AppendLine(text, u"rd ", installDirW);
  AppendLine(text, u"del ", batchW);

  String script(kBatchCodePageLine);
  String utf8;
  FromWide(text.TextW(), text.LengthW(), utf8, kCodePageUtf8, true);
  script.Append(utf8);
  return script;
}

String OwnUninstallerW(const String& recordedW, const String& dataDirW) {
  String folder = dataDirW;
  while (EndsInSeparator(folder)) folder.SetLengthW(folder.LengthW() - 1);
  if (folder.IsEmpty() || FileNamePartW(recordedW.TextW()).IsEmpty() ||
      !DirectoryPartW(recordedW.TextW()).EqualsIW(folder.TextW()))
    return String();
  return recordedW;
}
