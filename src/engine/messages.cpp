#include "engine/messages.h"

#include "engine/setup_state.h"
#include "platform/shell_folders.h"

namespace {

// One lasting object, so that Message can return a reference even when there is no text.
const String& EmptyText() {
  static const String empty;
  return empty;
}

// Asked of the system once, unless loading the package has set it.
void KnowWindowsFolder(SetupState& state) {
  if (state.windowsFolderWide.IsEmpty()) state.windowsFolderWide = WindowsDirectoryW();
  if (state.windowsFolder.IsEmpty()) state.windowsFolder = WindowsDirectory();
}

}  // namespace

void ReplacePlaceholders(SetupState& state, String& text) {
  if (!text.Contains('<')) return;
  text.Replace("<product>", state.productName.Text(), kFindIgnoreCase);
  text.Replace("<description>", state.productDescription.Text(), kFindIgnoreCase);
  // The folder is looked up only for a text that names it. This step comes last, so an <os> inside
  // the product's name or description is replaced too.
  if (text.Find("<os>", 0, kFindIgnoreCase) >= 0) {
    KnowWindowsFolder(state);
    text.Replace("<os>", state.windowsFolder.Text(), kFindIgnoreCase);
  }
}

void ReplacePlaceholdersW(SetupState& state, String& text) {
  if (!text.ContainsW(u'<')) return;
  String description = WideText(state.productDescription);
  text.ReplaceW(u"<product>", state.productNameWide.TextW(), kFindIgnoreCase);
  text.ReplaceW(u"<description>", description.TextW(), kFindIgnoreCase);
  if (text.FindW(u"<os>", 0, kFindIgnoreCase) >= 0) {
    KnowWindowsFolder(state);
    text.ReplaceW(u"<os>", state.windowsFolderWide.TextW(), kFindIgnoreCase);
  }
}

// The first call uses up the placeholders in the table: a product name changed later no longer
// reaches this message.
const String& Message(SetupState& state, int32_t n) {
  String* text = StoredMessage(state.languages, n);
  if (!text) return EmptyText();
  ReplacePlaceholders(state, *text);
  return *text;
}

String MessageCopy(SetupState& state, int32_t n) {
  const String* text = StoredMessage(state.languages, n);
  if (!text || text->IsEmpty()) return String();
  // Package texts are Western European whatever the system's code page.
  String wide = WideText(*text, kCodePageWindows1252);
  ReplacePlaceholdersW(state, wide);
  return wide;
}

String MessageWith(SetupState& state, int n, const MessageArg* args, int count) {
  return FillMessage(MessageCopy(state, n), args, count);
}

String MessageWith(SetupState& state, int n, const MessageArg& arg) { return MessageWith(state, n, &arg, 1); }

namespace {

String LanguageStem(const String& nameW) {
  String stem = nameW;
  const int32_t bracket = stem.FindW(u"(");
  if (bracket >= 0) stem.SetLengthW(bracket);
  stem.TrimW();
  return stem;
}

}  // namespace

int32_t PreselectedLanguage(const Vector<String>& names, const String& nativeW, const String& englishW) {
  String english;
  WidenLatin1("English", kToEnd, english);
  const String stems[] = {LanguageStem(nativeW), LanguageStem(englishW), english};
  for (const String& stem : stems) {
    if (stem.IsEmpty()) continue;
    for (int32_t i = 0; i < names.Count(); ++i) {
      if (WideText(names[i], kCodePageWindows1252).StartsWithW(stem.TextW(), true)) return i;
    }
  }
  return 0;
}

void SetLanguage(SetupState& state, int32_t index) { state.languages.current = index; }

void SetMessage(SetupState& state, int32_t n, const String& text) { SetMessage(state.languages, n, text); }
