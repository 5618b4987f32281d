#include "uninstall/uninstall_data.h"

#include "core/string.h"
#include "engine/file_rules.h"

const int kUninstallMessageNumbers[kUninstallMessageCount] = {10, 15, 20, 30, 34, 35, 49, 53, 55, 56, 57, 58, 59,
                                                              65, 67, 68, 69, 70, 71, 74, 79, 80, 99, 100, 101};

namespace {

const char kStrings[] = "[Strings]";
const char kAutoClose[] = "[AutoClose]";
const char kAssociations[] = "[Associations]";
const char kFirewall[] = "[Firewall]";
const char kInf[] = "[INF]";
const char kMsi[] = "[MSI]";
const char kRegistry[] = "[Registry]";
const char kRegistry2[] = "[Registry2]";
const char kConditionalDelete[] = "[ConditionalDelete]";
const char kAssociationSeparator[] = "~!~";

// kStringsSection to kConditionalSection must keep the order of kHeaders, because HeaderOf
// computes the section from the table index. kItems stands before them without a header: it is the
// state until the first header, and no header leads back to it.
enum Section { kItems, kStringsSection, kAutoCloseSection, kAssociationsSection, kFirewallSection, kInfSection,
               kMsiSection, kRegistrySection, kRegistry2Section, kConditionalSection, kNoSection };

// Index i belongs to section kStringsSection + i: "[INF]" at index 4 gives 5, which is
// kInfSection.
const char* const kHeaders[] = {kStrings, kAutoClose,  kAssociations, kFirewall,         kInf,
                                kMsi,     kRegistry,   kRegistry2,    kConditionalDelete};

// A deletion record that runs at uninstallation.
const uint8_t kDeleteWhenUninstalling = 0x8;

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

String Number(int64_t n) {
  String s;
  s.AppendFormat("%lld", static_cast<long long>(n));
  return s;
}

// Digits at the start of `text`, as a number; -1 when there are none or too many.
int64_t LeadingNumber(const char* text) {
  int64_t n = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Leading zeros count too, so ten digits are refused whatever their value. Text after the
    // digits is ignored: "12abc" gives 12, while "-5" gives -1.
    if (++digits > 9) return -1;
    n = n * 10 + (*text - '0');
  }
  return digits ? n : -1;
}

void AppendSection(String& out, const char* header, const String& lines) {
  // A section without lines leaves no header either; on reading, its list then just stays empty.
  if (lines.IsEmpty()) return;
  out.Append("\r\n\r\n");
  out.Append(header);
  out.Append("\r\n");
  out.Append(lines);
}

String Lines(const Vector<String>& list) {
  String out;
  for (int32_t i = 0; i < list.Count(); ++i) {
    out.Append(list[i]);
    out.Append("\r\n");
  }
  return out;
}

// One line of the file: its bytes without the line break, trimmed, and where
// the raw line starts and the next one begins.
struct Line {
  String text;
  int32_t start = 0;
  int32_t next = 0;
};

// The line at `at`: breaks are CR LF, LF CR, a lone CR or a lone LF.
Line ReadLine(const char* bytes, int32_t length, int32_t at) {
  Line line;
  line.start = at;
  int32_t end = at;
  while (end < length && bytes[end] != '\r' && bytes[end] != '\n') ++end;
  int32_t next = end;
  if (next < length) {
    char first = bytes[next++];
    // Two break characters form one break only when they differ: CR LF is one, LF LF is two with
    // an empty line between them. At least one byte is consumed at a break, so the reading loops
    // advance even over empty lines.
    if (next < length && (bytes[next] == '\r' || bytes[next] == '\n') && bytes[next] != first) ++next;
  }
  line.next = next;
  int32_t from = at;
  while (from < end && IsBlankChar(bytes[from])) ++from;
  while (end > from && IsBlankChar(bytes[end - 1])) --end;
  line.text.Assign(bytes + from, end - from);
  return line;
}

int HeaderOf(const String& line) {
  for (int i = 0; i < int(sizeof kHeaders / sizeof kHeaders[0]); ++i) {
    if (line.Equals(kHeaders[i])) return kStringsSection + i;
  }
  return kNoSection;
}

// Looser than HeaderOf, which wants the whole trimmed line to match. A header followed by more
// text ends a message but does not switch the section; the main loop then drops that line because
// it does not begin with "~".
bool StartsWithHeader(const String& line) {
  for (const char* header : kHeaders) {
    if (line.StartsWith(header)) return true;
  }
  return false;
}

void AddItem(UninstallData& data, const String& line) {
  // A line with a NUL byte names no file: the path would end before it.
  if (line.IsEmpty() || line.Contains('\0')) return;
  SetupState::UninstallItem& item = data.items.AppendNew();
  const char* text = line.Text();
  // The first character gives the kind and is not part of the path; UninstallDataText puts the
  // same marks back.
  if (text[0] == '~') {
    item.kind = kUninstallFolder;
    item.path.Assign(text + 1);
  } else if (text[0] == '!') {
    item.kind = kUninstallRegistry;
    item.path.Assign(text + 1);
  } else {
    item.kind = kUninstallFile;
    item.path = line;
  }
}

void AddAssociation(UninstallData& data, const String& line) {
  AssociationEntry entry;
  if (ParseAssociationLine(line, entry)) data.associations.Append(static_cast<AssociationEntry&&>(entry));
}

void AddAutoClose(UninstallData& data, const String& line) {
  Vector<String> fields = SplitCommaFields(line);
  // The count must be exact. An unquoted comma inside a title would make five fields, and the line
  // is dropped rather than read with shifted fields.
  if (fields.Count() != 4) return;
  ProgramToClose& p = data.autoClose.AppendNew();
  p.windowClass = fields[0];
  p.windowTitle = fields[1];
  p.displayName = fields[2];
  const char* action = fields[3].Text();
  int64_t n = LeadingNumber(action);
  p.action = uint8_t(n < 0 ? 0 : n);
  // The line has no field for this, since the writer lists only programs that carry this bit.
  // Setting it here keeps the entry when the data is written again.
  p.when = kCloseBeforeUninstalling;
}

void AddConditionalDelete(UninstallData& data, const String& line) {
  Vector<String> fields = SplitCommaFields(line);
  if (fields.Count() != 4) return;
  DeletionRecord& d = data.conditionalDeletes.AppendNew();
  d.path = fields[0];
  int64_t condition = LeadingNumber(fields[1].Text());
  int64_t flags = LeadingNumber(fields[3].Text());
  d.condition = uint8_t(condition < 0 ? 0 : condition);
  d.value = fields[2];
  // The flags are kept as read. A record without kDeleteWhenUninstalling still enters the list,
  // but UninstallDataText leaves it out.
  d.flags = uint8_t(flags < 0 ? 0 : flags);
}

}  // namespace

bool ParseAssociationLine(const String& line, AssociationEntry& entry) {
  int32_t first = line.Find(kAssociationSeparator);
  if (first < 0) return false;
  // In ".txt~!~txtfile~!~open" the separators are at 4 and 14, so the type has 14 - 4 - 3 = 7
  // characters and the verb starts at 17. A further separator would stay in the verb.
  int32_t second = line.Find(kAssociationSeparator, first + 3);
  if (second < 0) return false;
  entry.extension.Assign(line.Data(), first);
  entry.fileType.Assign(line.Data() + first + 3, second - first - 3);
  entry.verb.Assign(line.Data() + second + 3, line.Length() - second - 3);
  // The fields are already overwritten when an empty part makes this false, so the entry is usable
  // only after true.
  return !entry.extension.IsEmpty() && !entry.fileType.IsEmpty() && !entry.verb.IsEmpty();
}

String JoinCommaFields(const Vector<String>& fields) {
  String out;
  for (int32_t i = 0; i < fields.Count(); ++i) {
    if (i) out.AppendChar(',');
    const String& f = fields[i];
    bool quote = false;
    for (int32_t k = 0; k < f.Length(); ++k) {
      char c = f.Data()[k];
      if (c == ',' || c == '"' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '|') quote = true;
    }
    // SplitCommaFields trims the spaces around a field; without the quotes, those that belong to
    // the value would be lost.
    if (!f.IsEmpty() && (f.At(0) == ' ' || f.At(0) == '\'' || f.At(f.Length() - 1) == ' ')) quote = true;
    if (!quote) {
      out.Append(f);
      continue;
    }
    out.AppendChar('"');
    for (int32_t k = 0; k < f.Length(); ++k) {
      char c = f.Data()[k];
      if (c == '"') out.AppendChar('"');
      out.AppendChar(c);
    }
    out.AppendChar('"');
  }
  return out;
}

Vector<String> SplitCommaFields(const String& line) {
  Vector<String> fields;
  const char* p = line.Data();
  const int32_t n = line.Length();
  int32_t i = 0;
  for (;;) {
    // One field: up to the next comma outside quotes.
    int32_t start = i;
    bool quoted = false;
    while (i < n && (quoted || p[i] != ',')) {
      // A doubled quote switches the state twice and so leaves it unchanged, which is why this
      // scan needs no special case for it.
      if (p[i] == '"') quoted = !quoted;
      ++i;
    }
    int32_t from = start, to = i;
    while (from < to && p[from] == ' ') ++from;
    while (to > from && p[to - 1] == ' ') --to;
    String field;
    // The field "a""b" in its quotes becomes a"b: the outer pair is dropped, the first inner quote
    // is copied and the second skipped. A field quoted only at one end is taken as it stands.
    if (to - from >= 2 && p[from] == '"' && p[to - 1] == '"') {
      for (int32_t k = from + 1; k < to - 1; ++k) {
        field.AppendChar(p[k]);
        if (p[k] == '"' && k + 1 < to - 1 && p[k + 1] == '"') ++k;
      }
    } else {
      field.Assign(p + from, to - from);
    }
    fields.Append(static_cast<String&&>(field));
    // Tested before the comma is skipped, so "a," gives two fields, the second empty, and an empty
    // line gives one empty field.
    if (i >= n) break;
    ++i;  // the comma
  }
  return fields;
}

String UninstallDataText(const UninstallData& data) {
  String out;
  for (int32_t i = 0; i < data.items.Count(); ++i) {
    const SetupState::UninstallItem& item = data.items[i];
    if (item.kind == kUninstallFolder) out.AppendChar('~');
    if (item.kind == kUninstallRegistry) out.AppendChar('!');
    out.Append(item.path);
    out.Append("\r\n");
  }
  out.Append("\r\n\r\n");
  out.Append(kStrings);
  out.Append("\r\n");
  // Position i of data.messages belongs to number i of kUninstallMessageNumbers; whoever fills the
  // array has to use the same order.
  for (int i = 0; i < kUninstallMessageCount; ++i) {
    out.AppendFormat("~%d\r\n", kUninstallMessageNumbers[i]);
    out.Append(data.messages[i]);
    out.Append("\r\n");
  }
  out.AppendFormat("~%d\r\n", kUninstallProgressTitle);
  out.Append(data.progressTitle);
  out.Append("\r\n");

  Vector<String> autoClose;
  for (int32_t i = 0; i < data.autoClose.Count(); ++i) {
    const ProgramToClose& p = data.autoClose[i];
    if (!(p.when & kCloseBeforeUninstalling)) continue;
    Vector<String> fields;
    fields.Append(p.windowClass);
    fields.Append(p.windowTitle);
    fields.Append(p.displayName);
    fields.Append(Number(p.action));
    autoClose.Append(JoinCommaFields(fields));
  }
  Vector<String> associations;
  for (int32_t i = 0; i < data.associations.Count(); ++i) {
    const AssociationEntry& a = data.associations[i];
    String line = a.extension;
    line.Append(kAssociationSeparator);
    line.Append(a.fileType);
    line.Append(kAssociationSeparator);
    line.Append(a.verb);
    associations.Append(static_cast<String&&>(line));
  }
  Vector<String> conditional;
  for (int32_t i = 0; i < data.conditionalDeletes.Count(); ++i) {
    const DeletionRecord& d = data.conditionalDeletes[i];
    if (!(d.flags & kDeleteWhenUninstalling)) continue;
    Vector<String> fields;
    fields.Append(d.path);
    fields.Append(Number(d.condition));
    fields.Append(d.value);
    fields.Append(Number(d.flags));
    conditional.Append(JoinCommaFields(fields));
  }
  AppendSection(out, kAutoClose, Lines(autoClose));
  AppendSection(out, kAssociations, Lines(associations));
  AppendSection(out, kFirewall, Lines(data.firewall));
  AppendSection(out, kInf, Lines(data.drivers));
  AppendSection(out, kMsi, Lines(data.msi));
  AppendSection(out, kRegistry, Lines(data.registry));
  AppendSection(out, kRegistry2, Lines(data.registry2));
  AppendSection(out, kConditionalDelete, Lines(conditional));
  return out;
}

void ReadUninstallData(const char* bytes, int32_t length, UninstallData& data, LanguageTable& messages) {
  // Cleared before the input is checked, so empty input leaves empty data and nothing from an
  // earlier read. The language table is not cleared: messages that the file lacks keep their
  // present text.
  data = UninstallData();
  if (!bytes || length <= 0) return;
  int section = kItems;
  int32_t at = 0;
  while (at < length) {
    Line line = ReadLine(bytes, length, at);
    at = line.next;
    int header = HeaderOf(line.text);
    if (header != kNoSection) {
      section = header;
      continue;
    }
    // Empty lines separate the sections and mean nothing in them; kept, they
    // would grow the file by a line with every rewrite.
    if (line.text.IsEmpty() && section != kStringsSection) continue;
    switch (section) {
      case kItems: AddItem(data, line.text); break;
      case kStringsSection: {
        if (line.text.At(0) != '~') break;  // not a message: ignored
        int64_t n = LeadingNumber(line.text.Text() + 1);
        if (n < 1 || n > 1000) break;
        // The message runs, line breaks and all, up to the next line that
        // begins with "~" or a section header; that line is read again.
        int32_t bodyStart = at, bodyEnd = at;
        // For "~10", "Hello", "World", an empty line and "~15", the body spans the three lines
        // between the marks. Trimming its end leaves "Hello", the line break and "World"; blanks
        // at its start are kept. The offset moves only past accepted lines, so the main loop meets
        // "~15" next.
        while (at < length) {
          Line next = ReadLine(bytes, length, at);
          if (next.text.At(0) == '~' || StartsWithHeader(next.text)) break;
          at = next.next;
          bodyEnd = at;
        }
        while (bodyEnd > bodyStart && IsBlankChar(bytes[bodyEnd - 1])) --bodyEnd;
        String text(bytes + bodyStart, bodyEnd - bodyStart);
        if (n == kUninstallProgressTitle) {
          data.progressTitle = static_cast<String&&>(text);
        } else {
          SetMessage(messages, int32_t(n), text);
        }
        break;
      }
      case kAutoCloseSection: AddAutoClose(data, line.text); break;
      case kAssociationsSection: AddAssociation(data, line.text); break;
      case kFirewallSection: data.firewall.Append(line.text); break;
      case kInfSection: data.drivers.Append(line.text); break;
      case kMsiSection: data.msi.Append(line.text); break;
      case kRegistrySection: data.registry.Append(line.text); break;
      case kRegistry2Section: data.registry2.Append(line.text); break;
      case kConditionalSection: AddConditionalDelete(data, line.text); break;
    }
  }
}

Vector<String> RecordedFolders(const char* bytes, int32_t length) {
  UninstallData data;
  for (int32_t at = 0; bytes && at < length;) {
    Line line = ReadLine(bytes, length, at);
    at = line.next;
    if (HeaderOf(line.text) != kNoSection) break;  // the items end with the first section
    if (!line.text.IsEmpty()) AddItem(data, line.text);
  }
  Vector<String> folders;
  for (int32_t i = 0; i < data.items.Count(); ++i)
    if (data.items[i].kind == kUninstallFolder) folders.Append(data.items[i].path);
  return folders;
}
