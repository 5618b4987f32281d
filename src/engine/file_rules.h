// What happens to one file of the archive: where it goes, whether it is
// written (overwrite rule, version, date), what it leaves in the log and in
// the lists that later steps use, and the writing itself.
//
// The decisions are portable; what they ask of the machine goes through
// FileRulesSystem, whose real form is in file_rules_win32.cpp.
#pragma once
#include "common/package_format.h"
#include "core/string.h"
#include "engine/write_installed_file.h"
#include "package/archive_reader.h"
#include "package/file_date.h"

struct SetupState;

// File flag bits.
enum : uint32_t {
  kFileFlagDesktopShortcut = 0x1,
  kFileFlagStartMenuShortcut = 0x2,
  kFileFlagKeep = 0x20,             // stays at uninstallation
  kFileFlagInUninstallDir = 0x40,   // the target is in the uninstall data folder
  kFileFlagRecordMsi = 0x80,
};

enum class KindFolder { kNone, kInstallDir, kSharedFolder, kFonts, kSystem };
enum class KindCheck { kNone, kDate, kVersionAndDate };

struct FileKindRule {
  bool valid = false;
  KindFolder folder = KindFolder::kNone;
  bool recordForUninstall = false;  // the target becomes an uninstall item
  bool createFolder = false;        // the kind's own folder is made when missing
  KindCheck check = KindCheck::kNone;
};
FileKindRule RuleOfKind(uint32_t kind);

// Flags bits 2-4; 5 to 7 count as 0 (default).
enum OverwriteRule : int {
  kOverwriteDefault = 0,
  kOverwriteNever = 1,
  kOverwriteIfExists = 2,
  kOverwriteIfMissing = 3,
  kOverwriteUnlessNewer = 4,
};
OverwriteRule OverwriteRuleOf(uint32_t flags);

// Uninstall item kinds.
enum : uint8_t { kUninstallFile = 0, kUninstallFolder = 1, kUninstallRegistry = 2 };

// What the rules ask of the machine. Paths are 8-bit (`|` form allowed).
class FileRulesSystem {
 public:
  virtual ~FileRulesSystem() {}
  virtual bool Exists(const String& path) = 0;
  // A folder of that name, where a file is meant to be.
  virtual bool IsFolder(const String& path) = 0;
  // The last-write time in universal time; false when it cannot be read.
  virtual bool LastWriteTime(const String& path, PackageFileDate& date) = 0;
  // The "FileVersion" text of the file's version resource, as stored.
  virtual bool FileVersionText(const String& path, String& text) = 0;
  // The long form, or the path unchanged when the system cannot tell.
  virtual String LongPath(const String& path) = 0;
  // With every missing parent. On failure `reason` is kFolderIsFileReason
  // when a file of that name is in the way, else the system's text.
  virtual bool MakeFolder(const String& path, String& reason) = 0;
  virtual String FontsFolder() = 0;
  virtual String SystemFolder() = 0;
  virtual WriteResult Write(SetupState& state, const String& path, const FileRecord& record,
                            bool existedBefore) = 0;
  virtual void AddFont(const String& name) = 0;
  // The progress window's text for a record: its target, or
  // kMsgProgressSubtitle.
  virtual void ShowProgress(SetupState& state, const String& text) = 0;
};
// The running system (on the host: a machine without files, where nothing
// can be written).
FileRulesSystem& SystemFileRules();

extern const char kFolderIsFileReason[];

// The handler of one record, in archive order. Returns 0, or the
// corrupt-package code of an invalid kind (110) or an unsafe name (111);
// failures of folders and
// writes are not codes but entries of the failure summary.
int InstallFileRecord(SetupState& state, const FileRecord& record);
int InstallFileRecord(SetupState& state, const FileRecord& record, FileRulesSystem& system);


// --- The steps, for tests and for callers that need one of them.

struct FileTarget {
  String name;        // the record's name, or the new name the destination gave
  String path;        // the target
  bool createFolder = false;
};
// 0, or the corrupt-package code of an invalid kind or of a name that
// leaves its folder (package/record_names.h); nothing is written before it.
int BuildFileTarget(SetupState& state, const FileRecord& record, FileRulesSystem& system, FileTarget& target);

struct FileDecision {
  bool write = false;
  bool recordSkipped = false;  // a skipped target still becomes an uninstall item
  bool existedBefore = false;
  String log;                  // the lines for the installation log
};
// The overwrite rule and the default checks of the kind.
FileDecision DecideFile(const FileRecord& record, const String& target, FileRulesSystem& system);

// A version resource's text as the comparison wants it: commas become dots,
// blanks, tabs and line breaks go.
String NormalizeFileVersion(const String& text);

// The file-name part, keeping the `|` mark.
String NameOfFile(const String& path);

// Trimmed, long form, no trailing backslash, ignoring case.
bool IsSameFolder(const String& a, const String& b, FileRulesSystem& system);

// Appends an item to state.uninstallItems. Paths of three characters or
// fewer are never recorded; a folder is recorded once per run (ignoring
// case). False when nothing was added.
bool RecordForUninstall(SetupState& state, const String& path, uint8_t kind);
bool RecordForUninstallW(SetupState& state, const wchar16* path, uint8_t kind);

// --- Integration of an installed file. Called at their places by
// InstallFileRecord; their work arrives with component registration and
// font registration.
void RegisterFont(SetupState& state, const String& description, const String& fileName);
void InstallMsiPackage(SetupState& state, const FileRecord& record, const String& path);
void RegisterControlPanelApplet(SetupState& state, const FileRecord& record, const String& path);
void BindExecutable(SetupState& state, const String& path);
