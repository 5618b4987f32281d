// Work that Windows cannot do while a file is in use, handed to the system
// for the next restart: the pending rename list on the NT family (through
// MoveFileEx), the [rename] section of wininit.ini on the 9x family. On top:
// replacing an installed file that is in use, the package's conditional
// deletions, and dropping stale pending moves of our own files.
#pragma once
#include "core/file_system.h"
#include "core/hash_map.h"
#include "core/string.h"
#include "core/string_key.h"
#include "core/vector.h"
#include "package/file_date.h"
#include "package/settings_records.h"

// Where these operations report and what they ask of other subsystems. The
// defaults are the engine's own services; tests put recorders in their place.
struct RebootHooks {
  // A line (or lines) for the installation log.
  void (*log)(const char* text);
  // A text for the failure summary.
  void (*failure)(const char* text);
  // Sets a restart mark: kFlagRestartNeeded (installation) or
  // kFlagRestartAfterUninstall (uninstallation). Default: gSetup.ProductFlags.
  void (*markRestart)(int bit);
  // Installer variables in an 8-bit path.
  void (*expandVariables)(String& text);
  // A damaged package. Default: the corrupt-package report, which ends the
  // process; a stand-in that returns makes the caller stop and fail.
  void (*corruptPackage)(int code);
  // The folder of wininit.ini and wininit.exe (UTF-16). Default: the
  // Windows directory.
  String (*windowsDirectoryW)();
  // Sends a waiting temporary file of a dropped pending move away.
  // Default: the recycle bin.
  bool (*recycle)(const wchar16* path);
};

RebootHooks& CurrentRebootHooks();
// Installs a table (null entries take the defaults); returns the previous one.
RebootHooks SetRebootHooks(const RebootHooks& hooks);
RebootHooks DefaultRebootHooks();

// ---- Deleting and moving at restart (Windows) -----------------------------

// The options of DeleteFilePath (kDelete*), plus:
enum : uint32_t { kDeleteOnlyIfEmpty = 0x100 };  // a file with content stays; fails with ERROR_FILE_EXISTS
// The library's delete with every option; the restart options end here.
bool RemoveFile(const char* path, uint32_t flags = 0);
bool RemoveFileW(const wchar16* path, uint32_t flags = 0);

// MoveFileEx without a destination on the NT family; else (and when that
// fails while wininit.exe exists) a "NUL=short path" line in wininit.ini.
// This is the function for SetDeleteAtRestartFunction of core/file_system.h.
bool DeleteAtRestartW(const wchar16* path);
bool DeleteAtRestart(const char* path);
// `source` replaces `destination` at the next restart. Registered through
// MoveFileEx, the system error is set to ERROR_BUSY (170): the move is
// pending.
bool MoveFileAtRestartW(const wchar16* source, const wchar16* destination);
bool MoveFileAtRestart(const char* source, const char* destination);
// name=value as the first entry of [rename] in the Windows directory's
// wininit.ini; an empty name or value does nothing and fails.
bool AddWininitRename(const char* name, const char* value);

// A "VKT" temporary file beside `destination` (or in the temporary folder)
// gets the data and, when `times` has a date and a time, its creation and
// last-write times; it is registered to replace the destination at restart.
// Appends the report lines to `report`; on success sets the restart mark of
// the installation. The caller logs the report on success and puts it into
// the failure summary otherwise.
bool ReplaceAtRestart(const char* destination, const void* data, int64_t size, const PackageFileDate* times,
                      String& report);
// The same with a copy of the file `source` (the running installer, when it
// cannot be copied over the uninstaller in use).
bool ReplaceAtRestartWithCopy(const char* destination, const char* source, String& report);

// ---- Conditional deletions -------------------------------------------------

// Runs the records meant for this pass (flag bit 2 installing, bit 3
// uninstalling) against the files they match, relative paths taken inside
// `installDir`. Every record's path is replaced by its expansion. While
// uninstalling, a record that deleted a file (now or at restart) is removed.
// False only for a date value that is not a date (package code 65).
bool RunConditionalDeletions(Vector<DeletionRecord>& records, const char* installDir, bool uninstalling);

enum DeletionVerdict : int { kKeepFile, kDeleteFile, kBadDeletionDate };
// Whether a file of this last-write time (local) and size meets the record's
// condition: kinds 1-3 compare dates (with the time when the value has one),
// 4-6 the size with a signed 32-bit number, anything else always holds.
DeletionVerdict CheckDeletionCondition(uint8_t kind, const char* value, const FileDate& lastWrite, int64_t size);

// ---- Pending rename list ---------------------------------------------------

// Paths lower-cased in ASCII, UTF-16.
typedef HashMap<String, bool> LowerPathSet;
void AddToPathSet(LowerPathSet& set, const char* path);
void AddToPathSetW(LowerPathSet& set, const wchar16* path);

// Removes from PendingFileRenameOperations the moves whose destination and
// the deletions whose file is in `files` (waiting temporary files go to the
// recycle bin); with `log`, each removal is logged after an empty line.
// True unless the list was there and could not be written back.
bool CleanPendingRenames(const LowerPathSet& files, bool log);

// The list itself, as the system keeps it: pairs of UTF-16 paths with
// "\??\" (and "!" for replacing) prefixes; an empty destination deletes.
struct PendingRename {
  String source;
  String destination;
};
// From / to the bytes of the REG_MULTI_SZ value.
void ParsePendingRenames(const void* bytes, int32_t length, Vector<PendingRename>& pairs);
String PendingRenamesValue(const Vector<PendingRename>& pairs);
// Drops the pairs that concern `files` and appends a log line for each to
// `log` (when given); `recycle` receives the waiting source of each dropped
// move. Returns how many pairs were dropped.
int32_t DropPendingRenames(Vector<PendingRename>& pairs, const LowerPathSet& files, String* log,
                           bool (*recycle)(const wchar16* path));

// ---- wininit.ini text ------------------------------------------------------

// The edit AddWininitRename makes to the file's text.
bool AddWininitRenameText(String& text, const char* name, const char* value);

// Platform part (reboot_ops_win32.cpp / _host.cpp): the recycle bin.
bool RecycleFileW(const wchar16* path);
