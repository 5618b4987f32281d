// Where a file goes: the kinds' folders and the record's destination.
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "package/record_names.h"
#include "platform/folder_source.h"
#include "platform/relative_path.h"

// An unknown kind gets a default rule, whose valid member makes BuildFileTarget refuse it. Members
// that a case does not set, such as check for ordinary files, rest on the defaults of
// FileKindRule.
FileKindRule RuleOfKind(uint32_t kind) {
  FileKindRule r;
  r.valid = true;
  switch (kind) {
    case kFileOrdinary:
    case kFileStartup:
    case kFileDriver:
    case kFileMsiPackage:
    case kFileApplet:
      r.folder = KindFolder::kInstallDir;
      r.recordForUninstall = r.createFolder = true;
      break;
    case kFileVersioned:
      r.folder = KindFolder::kInstallDir;
      r.recordForUninstall = r.createFolder = true;
      r.check = KindCheck::kVersionAndDate;
      break;
    case kFileShared:
      r.folder = KindFolder::kSharedFolder;
      r.check = KindCheck::kDate;
      break;
    case kFileFont:
      r.folder = KindFolder::kFonts;
      r.check = KindCheck::kDate;
      break;
    case kFileSystem:
    case kFileComServer:
    case kFileTypeLibrary:
      r.folder = KindFolder::kSystem;
      r.check = KindCheck::kVersionAndDate;
      break;
    default:
      return FileKindRule();
  }
  return r;
}

OverwriteRule OverwriteRuleOf(uint32_t flags) {
  // The rule sits in bits 2 to 4: flags 0x0C give 3. The values 5 to 7 have no rule and fall back
  // to the default, so 0x14, which gives 5, does too.
  uint32_t rule = (flags >> 2) & 7;
  return rule <= 4 ? OverwriteRule(rule) : kOverwriteDefault;
}

namespace {

String FolderOfKind(SetupState& state, KindFolder folder, FileRulesSystem& system) {
  switch (folder) {
    case KindFolder::kInstallDir: return state.installDir;
    case KindFolder::kSharedFolder: return state.SharedPath;
    case KindFolder::kFonts: return system.FontsFolder();
    case KindFolder::kSystem: return system.SystemFolder();
    case KindFolder::kNone: break;
  }
  return String();
}

// The form in which two folders are compared: trimmed, in the long form when
// `system` is given, without a trailing backslash, UTF-16.
String ComparableFolder(const String& path, FileRulesSystem* system) {
  String p = path;
  p.Trim();
  if (system) p = system->LongPath(p);
  if (p.EndsWith("\\")) p.SetLength(p.Length() - 1);
  String wide;
  if (!PathToWide(p.Text(), wide)) wide.Clear();
  return wide;
}

bool SameText(const String& a, const String& b) { return a.LengthW() == b.LengthW() && a.EqualsIW(b.TextW()); }

// True when `inner` names a folder below `outer` by its text alone, each
// further part a name (not empty, not dots). The long form keeps the number
// of parts, so the two are never the same folder: no need to ask the system.
bool BelowByText(const String& inner, const String& outer) {
  const int32_t n = outer.LengthW();
  if (n == 0 || inner.LengthW() <= n + 1 || inner.AtW(n) != '\\' || !inner.StartsWithW(outer.TextW(), true, n))
    return false;
  bool named = false;
  for (int32_t i = n + 1; i <= inner.LengthW(); i++) {
    const wchar16 c = i < inner.LengthW() ? inner.AtW(i) : wchar16('\\');
    if (c == '\\') {
      if (!named) return false;
      named = false;
    } else if (c != '.' && c != ' ') {
      named = true;
    }
  }
  return true;
}

}  // namespace

String NameOfFile(const String& path) {
  String name = path;
  RemoveDirectoryPart(name);
  return name;
}

bool IsSameFolder(const String& a, const String& b, FileRulesSystem& system) {
  // The texts answer most comparisons (a folder of the walk against the
  // installation folder) without the system's walk through every part.
  const String ta = ComparableFolder(a, nullptr), tb = ComparableFolder(b, nullptr);
  if (SameText(ta, tb)) return true;
  if (BelowByText(ta, tb) || BelowByText(tb, ta)) return false;
  return SameText(ComparableFolder(a, &system), ComparableFolder(b, &system));
}

int BuildFileTarget(SetupState& state, const FileRecord& record, FileRulesSystem& system, FileTarget& target) {
  FileKindRule rule = RuleOfKind(record.kind);
  if (!rule.valid) return kCorruptFileKind;
  if (int code = RecordNameCode(record)) return code;
  target.name = record.name;
  String destination = record.destination;
  if (!destination.IsEmpty() && !destination.Contains('\\')) {
    target.name = destination;
    destination.Clear();
  }
  if (!destination.IsEmpty()) {
    SetupVariableValues values(state, SystemFolderSource(), SystemVariableSystem());
    ExpandVariables(destination, values);
    if (destination.EndsWith("\\\\")) destination.SetLength(destination.Length() - 1);
    const String& base = record.kind == kFileShared ? state.SharedPath : state.installDir;
    if (!ResolveRelativePath(destination, base, false)) destination.Trim();
    if (destination.EndsWith("\\")) destination = JoinPath(destination.Text(), NameOfFile(target.name).Text());
    target.path = destination;
    target.createFolder = true;
  } else if (record.flags & kFileFlagInUninstallDir) {
    target.path = JoinPath(state.uninstallDataDir.Text(), target.name.Text());
    target.createFolder = false;
  } else {
    target.path = JoinPath(FolderOfKind(state, rule.folder, system).Text(), target.name.Text());
    target.createFolder = rule.createFolder;
  }
  return 0;
}
