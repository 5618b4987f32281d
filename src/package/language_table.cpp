#include "package/language_table.h"

#include "common/package_format.h"
#include "package/package_reader.h"

namespace {

bool IsDigitW(wchar16 c) { return c >= u'0' && c <= u'9'; }

// Gate for FillMessage: the letter decides whether the argument may be used, but AppendArg then
// writes by the argument's own kind. A number is therefore written as signed 64-bit decimal
// whether the message said d, i or u.
bool FitsConversion(const MessageArg& arg, wchar16 conversion) {
  switch (conversion) {
    case u's': return arg.kind == MessageArg::kText;
    case u'c': return arg.kind == MessageArg::kChar;
    case u'd': case u'i': case u'u': return arg.kind == MessageArg::kNumber;
    default: return false;
  }
}

void AppendArg(String& out, const MessageArg& arg) {
  switch (arg.kind) {
    case MessageArg::kText: out.AppendW(arg.textW.TextW(), arg.textW.LengthW()); break;
    case MessageArg::kChar: out.AppendCharW(arg.c); break;
    case MessageArg::kNumber: {
      // Digits and a sign, the same in every encoding; the wide formatter
      // would bring its whole self into the engine for them.
      String digits;
      digits.AppendFormat("%lld", static_cast<long long>(arg.number));
      for (int32_t i = 0; i < digits.Length(); ++i) out.AppendCharW(wchar16(digits.At(i)));
      break;
    }
  }
}

}  // namespace

String NormaliseLineBreaks(const String& text) {
  if (!text.Contains('\n')) return text;
  String out;
  const char* p = text.Data();
  int32_t n = text.Length();
  // Tells a CR LF pair from a lone LF. In CR LF LF the first LF closes the pair and clears the
  // flag, so the second counts as lone and the result is CR LF CR LF.
  bool openCr = false;  // the last byte written is a CR still waiting for its LF
  for (int32_t i = 0; i < n; ++i) {
    char c = p[i];
    if (c != '\n') {
      out.AppendChar(c);
      openCr = c == '\r';
    } else if (openCr) {
      out.AppendChar(c);  // a CR LF pair that was there already
      openCr = false;
    } else {
      out.Append("\r\n", 2);
      if (i + 1 < n && p[i + 1] == '\r') ++i;  // LF CR: the pair written backwards
    }
  }
  return out;
}

int LoadLanguageTable(PackageReader& reader, LanguageTable& table) {
  int languages = reader.Byte();
  if (languages < 1 || languages > kMaxLanguages) return kCorruptLanguageCount;
  int32_t messages = reader.I32();
  if (messages < 1 || messages > kMaxMessages) return kCorruptMessageCount;

  table.names.SetCount(0);
  table.messages.SetCount(0);
  // Stays 0, the first language, unless the name loop finds a match.
  table.current = 0;
  for (int l = 0; l < languages; ++l) {
    String& name = table.names.Append(reader.Text());
    if (name.Equals("English")) table.current = l;
  }
  table.messages.Reserve(messages);
  // Testing for overrun here ends the loop soon after the data runs out, instead of filling up to
  // kMaxMessages rows with empty texts.
  for (int32_t m = 0; m < messages && !reader.Overrun(); ++m) {
    Vector<String>& row = table.messages.AppendNew();
    row.Reserve(languages);
    for (int l = 0; l < languages; ++l) row.Append(NormaliseLineBreaks(reader.Text()));
  }
  // A block that ends inside the table cannot hold the end marker after it.
  if (reader.Overrun()) return kCorruptEndMarker;
  // Set last, after the whole matrix has been read without overrun.
  table.loaded = true;
  return 0;
}

String* StoredMessage(LanguageTable& table, int32_t n) {
  if (n < 0 || n >= table.messages.Count()) return nullptr;
  Vector<String>& row = table.messages[n];
  int32_t l = table.current;
  // A row can be shorter than the list of languages: SetMessage leaves the rows it skips empty and
  // gives a new row one entry.
  if (l < 0 || l >= row.Count()) return nullptr;
  return &row[l];
}

void SetMessage(LanguageTable& table, int32_t n, const String& text) {
  // The number comes from a file on disk: keep it within what a package may hold.
  if (n < 0 || n >= kMaxMessages) return;
  if (table.names.IsEmpty()) table.names.AppendNew();
  // Setting message 5 in an empty table makes six rows, of which 0 to 4 have no entries.
  if (table.messages.Count() <= n) table.messages.SetCount(n + 1);
  Vector<String>& row = table.messages[n];
  if (row.IsEmpty()) row.AppendNew();
  row[0] = text;
  table.loaded = true;
}

String FillMessage(const String& formatW, const MessageArg* args, int count) {
  String out;
  const wchar16* p = formatW.TextW();
  const int32_t n = formatW.LengthW();
  int next = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (p[i] != u'%') {
      out.AppendCharW(p[i]);
      continue;
    }
    if (i + 1 < n && p[i + 1] == u'%') {
      out.AppendCharW(u'%');
      ++i;
      continue;
    }
    // Steps over flags, then width and precision, then size letters, so that j lands on the
    // conversion letter: in "%-5ld" it stops at the d.
    int32_t j = i + 1;
    while (j < n && (p[j] == u'-' || p[j] == u'+' || p[j] == u' ' || p[j] == u'#' || p[j] == u'0')) ++j;
    while (j < n && (IsDigitW(p[j]) || p[j] == u'.')) ++j;
    while (j < n && (p[j] == u'h' || p[j] == u'l')) ++j;
    // The argument is used up only when it fits. With the single argument 7, "%s %d" gives "%s 7",
    // because the refused %s leaves 7 for the next conversion.
    if (j < n && next < count && FitsConversion(args[next], p[j])) {
      AppendArg(out, args[next++]);
      i = j;
    } else {
      out.AppendCharW(u'%');  // the rest is copied as it stands
    }
  }
  return out;
}
