#include "package/language_table.h"

#include "common/package_format.h"
#include "engine/setup_state.h"
#include "package/package_hooks.h"
#include "package/package_reader.h"

namespace {

// LF CR becomes CR LF; any other lone LF becomes CR LF; CR LF stays.
String NormaliseLineBreaks(const String& text) {
  if (!text.Contains('\n')) return text;
  String out;
  const char* p = text.Data();
  int32_t n = text.Length();
  for (int32_t i = 0; i < n; ++i) {
    char c = p[i];
    if (c == '\n' && i + 1 < n && p[i + 1] == '\r') {
      out.Append("\r\n", 2);
      ++i;
    } else if (c == '\n' && (i == 0 || p[i - 1] != '\r')) {
      out.Append("\r\n", 2);
    } else {
      out.AppendChar(c);
    }
  }
  return out;
}

String Widen(const String& text) {
  String wide;
  ToWide(text.Data(), text.Length(), wide, -1);
  return wide;
}

const String& EmptyText() {
  static const String empty;
  return empty;
}

}  // namespace

int LoadLanguageTable(PackageReader& reader, SetupState& state) {
  LanguageTable& table = state.languages;
  int languages = reader.Byte();
  if (languages < 1 || languages > kMaxLanguages) return kCorruptLanguageCount;
  int32_t messages = reader.I32();
  if (messages < 1 || messages > kMaxMessages) return kCorruptMessageCount;

  table.names.SetCount(0);
  table.messages.SetCount(0);
  state.currentLanguage = 0;
  for (int l = 0; l < languages; ++l) {
    String& name = table.names.Append(reader.Text());
    if (name.Equals("English")) state.currentLanguage = l;
  }
  table.messages.Reserve(messages);
  for (int32_t m = 0; m < messages && !reader.Overrun(); ++m) {
    Vector<String>& row = table.messages.AppendNew();
    row.Reserve(languages);
    for (int l = 0; l < languages; ++l) row.Append(NormaliseLineBreaks(reader.Text()));
  }
  // A block that ends inside the table cannot hold the end marker after it.
  if (reader.Overrun()) return kCorruptEndMarker;
  table.loaded = true;
  return 0;
}

void ReplacePlaceholders(SetupState& state, String& text) {
  if (!text.Contains('<')) return;
  text.Replace("<product>", state.productName.Text(), kFindIgnoreCase);
  text.Replace("<description>", state.productDescription.Text(), kFindIgnoreCase);
  if (text.Find("<os>", 0, kFindIgnoreCase) >= 0) {
    text.Replace("<os>", CurrentPackageHooks().windowsFolder().Text(), kFindIgnoreCase);
  }
}

void ReplacePlaceholdersW(SetupState& state, String& text) {
  if (!text.ContainsW(u'<')) return;
  String description = Widen(state.productDescription);
  text.ReplaceW(u"<product>", state.productNameWide.TextW(), kFindIgnoreCase);
  text.ReplaceW(u"<description>", description.TextW(), kFindIgnoreCase);
  if (text.FindW(u"<os>", 0, kFindIgnoreCase) >= 0) {
    text.ReplaceW(u"<os>", CurrentPackageHooks().windowsFolderW().TextW(), kFindIgnoreCase);
  }
}

const String& Message(SetupState& state, int32_t n) {
  LanguageTable& table = state.languages;
  if (n < 0 || n >= table.messages.Count()) return EmptyText();
  Vector<String>& row = table.messages[n];
  int32_t l = state.currentLanguage;
  if (l < 0 || l >= row.Count()) return EmptyText();
  ReplacePlaceholders(state, row[l]);
  return row[l];
}

String MessageCopy(SetupState& state, int32_t n) {
  LanguageTable& table = state.languages;
  if (n < 0 || n >= table.messages.Count()) return String();
  const Vector<String>& row = table.messages[n];
  int32_t l = state.currentLanguage;
  if (l < 0 || l >= row.Count() || row[l].IsEmpty()) return String();
  String wide = Widen(row[l]);
  ReplacePlaceholdersW(state, wide);
  return wide;
}

void SetLanguage(SetupState& state, int32_t index) { state.currentLanguage = index; }

void SetMessage(SetupState& state, int32_t n, const String& text) {
  // The number comes from a file on disk: keep it within what a package may hold.
  if (n < 0 || n >= kMaxMessages) return;
  LanguageTable& table = state.languages;
  if (table.names.IsEmpty()) table.names.AppendNew();
  if (table.messages.Count() <= n) table.messages.SetCount(n + 1);
  Vector<String>& row = table.messages[n];
  if (row.IsEmpty()) row.AppendNew();
  row[0] = text;
  table.loaded = true;
}
