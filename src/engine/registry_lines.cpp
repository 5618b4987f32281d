#include "engine/registry_lines.h"

#include "core/char_class.h"

namespace {

struct RootPrefix {
  const char* prefix;  // with its trailing backslash
  const char* name;
};
const RootPrefix kRoots[] = {
    {"\\HKLM\\", "HKEY_LOCAL_MACHINE\\"}, {"\\HKCU\\", "HKEY_CURRENT_USER\\"},
    {"\\HKCR\\", "HKEY_CLASSES_ROOT\\"},  {"\\HKU\\", "HKEY_USERS\\"},
    {"\\HKCC\\", "HKEY_CURRENT_CONFIG\\"}, {"\\HKDD\\", ""},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
  if (IsDigit(uint8_t(c))) return c - '0';
  return (ToLowerAscii(c) - 'a') + 10;
}

void AppendLittleEndian(String& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.AppendChar(char(uint8_t(value >> (8 * i))));
}

// One field from `p` up to the comma that ends it (or the line's end); `p`
// is left on that comma or at the end.
String TakeField(const char*& p, const char* end) {
  String field;
  while (p < end && IsBlank(*p)) ++p;
  if (p < end && *p == '"') {
    for (++p; p < end; ++p) {
      if (*p != '"') {
        field.AppendChar(*p);
      } else if (p + 1 < end && p[1] == '"') {
        field.AppendChar('"');
        ++p;
      } else {
        ++p;
        break;
      }
    }
  }
  // Unquoted text, or what follows a closing quote before the comma: the
  // blanks around it go, those inside the quotes stay.
  String tail;
  const char* start = p;
  while (p < end && *p != ',') ++p;
  tail.Assign(start, int32_t(p - start));
  tail.Trim();
  field.Append(tail);
  return field;
}

}  // namespace

const char kAllProfilesPrefix[7] = "\\HKAU\\";

namespace {

// The length of `prefix` when `path` begins with it, else 0; `bare` leaves
// out the prefix's trailing backslash and asks for the whole path.
int32_t PrefixMatch(const char* path, const char* prefix, bool ignoreCase, bool bare) {
  int32_t n = 0;
  for (; prefix[n] && !(bare && !prefix[n + 1]); ++n) {
    char a = path[n], b = prefix[n];
    if (ignoreCase ? ToUpperAscii(a) != b : a != b) return 0;
  }
  return bare && path[n] ? 0 : n;
}

}  // namespace

bool IsAllProfilesPath(const char* path) { return PrefixMatch(path, kAllProfilesPrefix, false, false) > 0; }

RegistryRootId MatchRegistryRoot(const char* path, const char*& rest) {
  for (bool bare : {false, true}) {
    for (int i = 0; i < int(sizeof kRoots / sizeof kRoots[0]); ++i) {
      if (int32_t n = PrefixMatch(path, kRoots[i].prefix, true, bare)) {
        rest = path + n;
        return RegistryRootId(i);
      }
    }
  }
  rest = path;
  return kRootNone;
}

bool HasEmptyKeyPart(const char* path) {
  if (!*path || *path == '\\') return true;
  for (; *path; ++path)
    if (*path == '\\' && (path[1] == '\\' || !path[1])) return true;
  return false;
}

const char* RegistryRootName(RegistryRootId root) { return root == kRootNone ? "" : kRoots[root].name; }

bool NextRegistryLine(const String& text, int32_t& position, RegistryLine& line) {
  const char* const all = text.Data() ? text.Data() : "";
  const char* const end = all + text.Length();
  const char* p = all + (position < 0 ? 0 : position > text.Length() ? text.Length() : position);
  line.fields.SetCount(0);
  for (;;) {
    while (p < end && (IsBlank(*p) || IsLineEnd(uint8_t(*p)))) ++p;
    if (p == end) {
      position = int32_t(p - all);
      return false;
    }
    const char* start = p;
    bool quoted = false;
    while (p < end && (quoted || !IsLineEnd(uint8_t(*p)))) {
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    line.text.Assign(start, int32_t(p - start));
    for (const char* q = start;;) {
      line.fields.Append(TakeField(q, p));
      if (q == p) break;
      ++q;  // the comma; one that ends the line leaves an empty last field
    }
    if (line.fields.Count() == 1 && line.fields[0].IsEmpty()) {
      line.fields.SetCount(0);
      continue;  // "" alone, say: nothing to do
    }
    position = int32_t(p - all);
    return true;
  }
}

String RegistryValueBytes(uint32_t type, const String& data) {
  String out;
  const char* cursor = data.Text();
  switch (type) {
    case 3: {
      String digits;
      bool hex = true;
      for (int32_t i = 0; i < data.Length(); ++i) {
        char c = data.At(i);
        if (IsBlank(c)) continue;
        digits.AppendChar(c);
        hex = hex && IsHexDigit(uint8_t(c));
      }
      if (!hex || digits.Length() % 2) return digits;
      for (int32_t i = 0; i < digits.Length(); i += 2)
        out.AppendChar(char(HexValue(digits.At(i)) * 16 + HexValue(digits.At(i + 1))));
      return out;
    }
    case 4:
      AppendLittleEndian(out, uint32_t(ParseInt(cursor, kParseSkipWhiteBefore)), 4);
      return out;
    case 11:
      AppendLittleEndian(out, uint64_t(ParseInt64(cursor, kParseSkipWhiteBefore | kParseNoSign)), 8);
      return out;
    default:
      return data;
  }
}

namespace {

String ProductValueName(const String& productName, const char* suffix) {
  String name;
  for (int32_t i = 0; i < productName.Length(); ++i) {
    char c = productName.At(i);
    if (c != '\\' && c != '\r' && c != '\n' && c != '\t') name.AppendChar(c);
  }
  name.Append(suffix);
  return name;
}

}  // namespace

String AssociationBackupName(const String& productName) { return ProductValueName(productName, " Backup"); }

String AssociationCreatedName(const String& productName) { return ProductValueName(productName, " Created"); }

String AssociationRecordLine(const String& extension, const String& fileType, const String& verb) {
  String line = extension;
  line.Append("~!~");
  line.Append(fileType);
  line.Append("~!~");
  line.Append(verb);
  line.Append("\r\n");
  return line;
}
