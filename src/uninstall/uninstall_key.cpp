#include "uninstall/uninstall_key.h"

#include <cstring>

#include "common/package_format.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "engine/shared_files.h"
#include "engine/variables.h"

namespace {

// Registry value types of the package's extra values.
const uint8_t kTypeExpandText = 2;
const uint8_t kTypeNumber = 4;

String WidenAscii(const char* text) {
  String wide;
  WidenLatin1(text, kToEnd, wide);
  return wide;
}

class ValueList {
 public:
  void Text(const char* name, const String& text, bool deleteWhenEmpty) {
    UninstallKeyValue& v = Add(name);
    if (text.IsEmpty() && deleteWhenEmpty) return;
    v.kind = UninstallKeyValue::kText;
    v.textW = WidePath(text);
  }
  void TextW(const char* name, const String& textW, bool deleteWhenEmpty = false) {
    UninstallKeyValue& v = Add(name);
    if (textW.IsEmpty() && deleteWhenEmpty) return;
    v.kind = UninstallKeyValue::kText;
    v.textW = textW;
  }
  void Number(const char* name, uint32_t n) {
    UninstallKeyValue& v = Add(name);
    v.kind = UninstallKeyValue::kNumber;
    v.number = n;
  }
  void Delete(const char* name) { Add(name); }
  Vector<UninstallKeyValue>& Values() { return values_; }

 private:
  UninstallKeyValue& Add(const char* name) {
    UninstallKeyValue& v = values_.AppendNew();
    v.nameW = WidenAscii(name);
    return v;
  }
  Vector<UninstallKeyValue> values_;
};

String Decimal(int64_t n) {
  String s;
  s.AppendFormat("%lld", static_cast<long long>(n));
  return s;
}

// The number before the first "." and the one after it.
bool VersionParts(const String& version, uint32_t& major, uint32_t& minor) {
  int32_t dot = version.Find(".");
  if (dot < 0) return false;
  const char* cursor = version.Text();
  major = uint32_t(ParseInt(cursor));
  cursor = version.Text() + dot + 1;
  minor = uint32_t(ParseInt(cursor));
  return true;
}

String SharedFilesText(const Vector<String>& files) {
  String out;
  for (int32_t i = 0; i < files.Count(); ++i) {
    if (i) out.AppendChar(';');
    out.AppendChar('"');
    out.Append(files[i]);
    out.AppendChar('"');
  }
  return SharedFilesToWide(out);
}

// "\HKLM\key\value" (the leading backslash may be missing): the root, the key
// and the value name. False for a name without a known root.
bool SplitRegistryName(const String& name, UninstallKeyValue& v) {
  static const struct {
    const char* prefix;
    UninstallValueRoot root;
  } roots[] = {{"HKLM\\", UninstallValueRoot::kLocalMachine}, {"HKEY_LOCAL_MACHINE\\", UninstallValueRoot::kLocalMachine},
               {"HKCU\\", UninstallValueRoot::kCurrentUser},  {"HKEY_CURRENT_USER\\", UninstallValueRoot::kCurrentUser},
               {"HKCR\\", UninstallValueRoot::kClassesRoot},  {"HKEY_CLASSES_ROOT\\", UninstallValueRoot::kClassesRoot},
               {"HKU\\", UninstallValueRoot::kUsers},         {"HKEY_USERS\\", UninstallValueRoot::kUsers}};
  String rest = name;
  if (rest.StartsWith("\\")) rest.Erase(0, 1);
  for (const auto& r : roots) {
    if (!rest.StartsWith(r.prefix, true)) continue;
    // For "\HKLM\Software\Demo\Path" this holds "Software\Demo\Path"; the last backslash, at 13,
    // divides the key "Software\Demo" from the value name "Path".
    String path(rest.Text() + strlen(r.prefix));
    int32_t cut = -1;
    for (int32_t i = 0; i < path.Length(); ++i)
      if (path.At(i) == '\\') cut = i;
    // A root followed directly by a value name has no key and is refused. The entry has not been
    // touched at this point.
    if (cut <= 0) return false;
    v.root = r.root;
    v.keyW = WidePath(String(path.Text(), cut));
    v.nameW = WidePath(String(path.Text() + cut + 1));
    return true;
  }
  return false;
}

void AddPackageValues(SetupState& st, Vector<UninstallKeyValue>& out) {
  for (int32_t i = 0; i < st.uninstallValues.Count(); ++i) {
    const UninstallValueRecord& record = st.uninstallValues[i];
    UninstallKeyValue& v = out.AppendNew();
    v.what = record.name;
    if (record.name.Contains('\\')) {
      if (!SplitRegistryName(record.name, v)) {
        AddFailureFormat("Failed to save data in registry key \"%s\": %s\r\n", record.name.Text(),
                         "the path has no registry root");
        // The entry was appended before its name was checked; taking it off again keeps a
        // half-filled one, which would read as a deletion under the uninstall key, out of the
        // list.
        out.SetCount(out.Count() - 1);
        continue;
      }
    } else {
      v.nameW = WidePath(record.name);
    }
    String data = record.data;
    // Expanded before the kind is chosen, so a text whose variables come out empty counts as empty
    // and deletes the value.
    ExpandVariables(data);
    if (record.type == kTypeNumber) {
      const char* cursor = data.Text();
      v.number = uint32_t(ParseInt64(cursor));
      // Zero deletes the value, just as an empty text does; a package cannot store the number 0
      // this way.
      v.kind = v.number ? UninstallKeyValue::kNumber : UninstallKeyValue::kDelete;
    } else if (!data.IsEmpty()) {
      v.kind = record.type == kTypeExpandText ? UninstallKeyValue::kExpandText : UninstallKeyValue::kText;
      v.textW = WidePath(data);
    }
  }
}

}  // namespace

String UninstallCommandW(const String& uninstallerPath, const String& keyName, bool quiet) {
  // Each path on its own: a `|` form only marks the start of a path.
  String command = WidenAscii("\"");
  command.Append(WidePath(uninstallerPath));
  command.Append(WidenAscii(quiet ? "\" /a /u:\"" : "\" /u:\""));
  command.Append(WidePath(keyName));
  command.Append(WidenAscii("\""));
  return command;
}

String CommandProgramW(const String& commandW) {
  const bool quoted = commandW.AtW(0) == u'"';
  const int32_t start = quoted ? 1 : 0;
  int32_t end = commandW.FindW(quoted ? u"\"" : u" ", start);
  if (end < 0) end = commandW.LengthW();
  return String::FromW(commandW.TextW() + start, end - start);
}

String RealText(double value) {
  String text;
  text.AppendFormat("%f", value);
  // "1.500000" becomes "1.5" and "10.000000" becomes "10": the zeros stop at the point, which goes
  // next. Without a point nothing is cut, as zeros there would belong to the whole number.
  if (text.Contains('.')) {
    int32_t n = text.Length();
    while (n > 0 && text.At(n - 1) == '0') --n;
    if (n > 0 && text.At(n - 1) == '.') --n;
    text.SetLength(n);
  }
  return text;
}

Vector<UninstallKeyValue> UninstallKeyValuesOf(SetupState& st, const String& uninstallerPath,
                                               const String& productIconPath, const DateTime& now) {
  ValueList list;
  list.TextW("UninstallString", UninstallCommandW(uninstallerPath, st.uninstallKeyName, false));
  list.TextW("QuietUninstallString", UninstallCommandW(uninstallerPath, st.uninstallKeyName, true));
  list.Text("DisplayName", st.productName, false);
  list.Text("InstallSource", st.selfPath, false);
  list.Text("DisplayVersion", st.DisplayVersion, true);
  list.Text("Publisher", st.Publisher, true);
  list.Number("Bitness", st.Bitness);
  if (!productIconPath.IsEmpty()) list.TextW("DisplayIcon", WidePath(productIconPath));
  uint32_t major = 0, minor = 0;
  if (VersionParts(st.DisplayVersion, major, minor)) {
    list.Number("VersionMajor", major);
    list.Number("VersionMinor", minor);
  } else {
    list.Delete("VersionMajor");
    list.Delete("VersionMinor");
  }
  list.Text("ProductRegistry", st.ProductRegistry, true);
  list.Text("ProductStartMenu", st.ProductStartMenu, true);
  list.Text("SharedPath", st.SharedPath, true);
  list.TextW("ProductFonts", FontListToWide(st.ProductFonts), true);
  list.Text("ProductFlags", Decimal(int64_t(st.ProductFlags)), false);
  list.Text("ProductFlags2", Decimal(st.ProductFlags2), false);
  list.Text("UninstallBatch1", st.UninstallBatch1, true);
  list.Text("UninstallBatch2", st.UninstallBatch2, true);
  list.TextW("SharedFiles", SharedFilesText(st.sharedFileList), true);
  list.Text("UninstallSubdir", st.UninstallSubdir, true);
  if (st.ShortcutMode) {
    list.Number("ShortcutMode", st.ShortcutMode);
  } else {
    list.Delete("ShortcutMode");
  }
  list.Text("NotifyURL", st.NotifyURL, true);
  // The files of the package and the uninstaller, in KiB.
  uint64_t bytes = uint64_t(st.uninstallerImageSize > 0 ? st.uninstallerImageSize : 0);
  for (int32_t i = 0; i < st.fileCount; ++i) bytes += PackageFileSize(st, i);
  uint64_t kib = bytes / 1024;
  if (kib == 0 || kib > 0xFFFFFFFFu) {
    list.Delete("EstimatedSize");
  } else {
    list.Number("EstimatedSize", uint32_t(kib));
  }
  list.Text("DisplayTitle", st.DisplayTitle, false);
  list.Number("TitleColor", st.TitleColor);
  list.Text("TitleSize", RealText(st.TitleSize), false);
  list.Number("TopColor", st.TopColor);
  if (st.MonoColor) {
    list.Delete("BottomColor");
  } else {
    list.Number("BottomColor", st.BottomColor);
  }
  list.Number("MonoColor", st.MonoColor ? 1 : 0);
  list.Number("TitleShadow", st.TitleShadow);
  list.Number("TitlePosition", st.TitlePosition);
  list.Text("TitleFont", st.TitleFont, false);
  list.Text("TaskbarText", st.TaskbarText, false);
  list.Text("CopyrightText", st.CopyrightText, false);
  list.Text("CopyrightFont", st.CopyrightFont, false);
  list.Text("CopyrightSize", RealText(st.CopyrightSize), false);
  String copyrightColor;
  copyrightColor.AppendFormat("%02X%02X%02X", unsigned(st.CopyrightColor & 0xFF), unsigned(st.CopyrightColor >> 8 & 0xFF),
                              unsigned(st.CopyrightColor >> 16 & 0xFF));
  list.Text("CopyrightColor", copyrightColor, false);
  list.Number("CopyrightPos", st.CopyrightPos);
  if (HasFlag(st.ProductFlags, kFlagBackgroundBitmap) && !st.backgroundBitmap.IsEmpty()) {
    list.Number("BitmapSize", uint32_t(st.BitmapSize));
    if (st.BitmapTPI == -1) {
      list.Delete("BitmapTPI");
    } else {
      list.Number("BitmapTPI", uint32_t(st.BitmapTPI));
    }
    list.Number("StretchMode", uint32_t(st.StretchMode));
  } else {
    list.Delete("BitmapSize");
    list.Delete("BitmapTPI");
    list.Delete("StretchMode");
  }
  Vector<UninstallKeyValue>& values = list.Values();
  AddPackageValues(st, values);
  ValueList tail;
  tail.TextW("InstallLocation", st.installDirWide);
  tail.Text("InstallDate", now.Format("m/d/y h:ii:ssap"), false);
  for (int32_t i = 0; i < tail.Values().Count(); ++i) values.Append(tail.Values()[i]);
  return static_cast<Vector<UninstallKeyValue>&&>(values);
}

uint32_t ColourOfText(const String& text) {
  int32_t i = text.Length() > 0 && text.At(0) == '#' ? 1 : 0;
  uint32_t rgb = 0;
  int digits = 0;
  for (; i < text.Length() && digits < 6; ++i, ++digits) {
    // Setting this bit turns "A" to "F" into lower case and leaves the digits as they are.
    const char c = char(text.At(i) | 0x20);
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    rgb = rgb << 4 | uint32_t(digit);
  }
  // No colour can equal this result, since a parsed one fills at most 24 bits. Fewer than six
  // digits count from the right: "#FF" is pure blue, 0xFF0000.
  if (digits == 0) return 0xFFFFFFFFu;
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}
