// Deleting, moving and replacing files at the next restart, and the pending
// rename list of the NT family.
#include <windows.h>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/reboot_ops.h"
#include "engine/write_installed_file.h"
#include "platform/ole_win32.h"
#include "platform/os_version.h"

namespace {

// Both types are 16 bits wide on Windows, so the cast changes the type and not the text.
const wchar_t* Win(const wchar16* text) { return reinterpret_cast<const wchar_t*>(text); }
const wchar_t* Win(const String& wide) { return Win(wide.TextW()); }

const DWORD kClearedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingValue[] = L"PendingFileRenameOperations";

String InWindowsDirectory(const wchar16* name) {
  return JoinPathW(CurrentRebootHooks().windowsDirectoryW().TextW(), name);
}

// On the NT family wininit.ini is worth writing only where wininit.exe
// would read it at the next start.
bool WininitExists() {
  // A directory of that name does not count as the program.
  DWORD attributes = GetFileAttributesW(Win(InWindowsDirectory(u"wininit.exe")));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True tells the caller to give up with the move's own error, which is put back because the
// existence test may have replaced it. False lets the caller go on to wininit.ini.
bool NoWininitAfter(DWORD moveError) {
  if (WininitExists()) return false;
  SetLastError(moveError);
  return true;
}

// wininit reads 8-bit short names.
String ShortAnsiPath(const wchar16* path) {
  // The short form is asked for first, because it is more likely to survive the conversion to the
  // ANSI code page.
  String shortPath = ShortPathW(path);
  String ansi;
  FromWide(shortPath.TextW(), shortPath.LengthW(), ansi, kCodePageAnsi, true);
  return ansi;
}

// Both halves of the size are tested, since a file of exactly 4 GiB has a low half of 0. A file
// that cannot be queried counts as having no content, so RemoveFileW goes on and lets the deletion
// itself report the error.
bool HasContent(const wchar16* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(Win(path), GetFileExInfoStandard, &data) &&
         (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

bool WriteAll(const String& path, const uint8_t* data, int64_t size) {
  DiskFile file;
  if (file.OpenW(path.TextW(), kModeWriteNew | kOpenWideName) != kFileOk) return false;
  bool ok = true;
  for (int64_t done = 0; ok && done < size;) {
    int32_t piece = size - done > 0x40000000 ? 0x40000000 : int32_t(size - done);
    ok = WriteFileBytes(file, data + done, piece);
    done += piece;
  }
  DWORD error = GetLastError();
  file.Close();
  SetLastError(error);
  return ok;
}

// As the file writer sets them on a written file: creation and last write.
void SetFileTimes(const String& path, const PackageFileDate& d) {
  // The fields are taken as UTC, because SystemTimeToFileTime converts no time zone. An impossible
  // date ends the function quietly and the file keeps the times it has.
  SYSTEMTIME st = {};
  st.wYear = WORD(d.year), st.wMonth = WORD(d.month), st.wDay = WORD(d.day);
  st.wHour = WORD(d.hour), st.wMinute = WORD(d.minute), st.wSecond = WORD(d.second);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return;
  HANDLE h = CreateFileW(Win(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  // The null in the middle leaves the last access time as it is.
  SetFileTime(h, &ft, nullptr, &ft);
  CloseHandle(h);
}

// The temporary file goes into the destination's own directory and so normally onto its volume; a
// move delayed to the restart is a rename and cannot copy across volumes.
bool MakeTemporaryBeside(const char* destination, String& temporary) {
  String wide;
  if (!PathToWide(destination, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return MakeTemporaryFileW(DirectoryPartW(wide.TextW()).TextW(), nullptr, temporary, true);
}

// Reads the last error itself, so it must run before any clean-up that could change it.
void ReportNoTemporary(const char* destination, String& report) {
  report.AppendFormat(
      "Failed to register '%s' for replacement because no temporary file could be created.\r\n%s\r\n\r\n",
      destination, SystemErrorText(GetLastError()).Text());
}

// The temporary file has its content; hand it to the system.
bool RegisterReplacement(const char* destination, const String& temporary, const PackageFileDate* times,
                         String& report) {
  // A copy takes over its source's attributes, and a read-only temporary file could not be opened
  // for writing by SetFileTimes.
  ChangeFileAttributesW(temporary.TextW(), 0, kClearedAttributes);
  // Both halves are needed; with no times, or with a date alone, the temporary file keeps its own.
  if (times && times->HasDate() && times->HasTime()) SetFileTimes(temporary, *times);
  // A short name can be looked up only while the file exists, so this comes after the content was
  // written.
  String shortTemporary = ShortPathW(temporary.TextW());
  String shown = PathFromWide(shortTemporary.TextW());
  String wideDestination;
  PathToWide(destination, wideDestination);
  // Let the system finish with the file just closed before it is registered.
  Sleep(0);
  if (MoveFileAtRestartW(shortTemporary.TextW(), wideDestination.TextW())) {
    // Raised only once the move is registered, so a failed replacement does not ask for a restart
    // by itself.
    CurrentRebootHooks().markRestart(kFlagRestartNeeded);
    report.AppendFormat(
        "\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\nReboot will be "
        "required.\r\n\r\n",
        destination, shown.Text());
    return true;
  }
  // Kept for the caller, as formatting the report and deleting the file may both change it.
  DWORD error = GetLastError();
  report.AppendFormat("Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n", destination,
                      shown.Text(), SystemErrorText(error).Text());
  // No registered move will pick the temporary file up, so it would stay behind for good.
  DeleteFileW(Win(temporary));
  SetLastError(error);
  return false;
}

}  // namespace

// The shell's file operation may hand the work to COM objects of its own.
bool RecycleFileW(const wchar16* path) {
  OleReady();
  return DeleteFilePathW(path, kDeleteToRecycleBin);
}

// On the NT family the system's own list is tried first, a null destination meaning deletion.
// Elsewhere, or when that fails and wininit.exe exists, the request goes to wininit.ini.
bool DeleteAtRestartW(const wchar16* path) {
  if (OsIsNt(CurrentOs())) {
    if (MoveFileExW(Win(path), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
    if (NoWininitAfter(GetLastError())) return false;
  }
  // In wininit.ini a line reads destination=source, and NUL as the destination deletes the source.
  return AddWininitRename("NUL", ShortAnsiPath(path).Text());
}

bool DeleteAtRestart(const char* path) {
  String wide;
  if (!PathToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return DeleteAtRestartW(wide.TextW());
}

// Follows the same two routes as DeleteAtRestartW. On success through the system's list the last
// error is deliberately not 0.
bool MoveFileAtRestartW(const wchar16* source, const wchar16* destination) {
  if (OsIsNt(CurrentOs())) {
    if (MoveFileExW(Win(source), Win(destination), MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT)) {
      SetLastError(ERROR_BUSY);  // callers read this as "the move is pending"
      return true;
    }
    if (NoWininitAfter(GetLastError())) return false;
  }
  // The arguments change places here: wininit.ini names the destination first and the source as
  // its value.
  return AddWininitRename(ShortAnsiPath(destination).Text(), ShortAnsiPath(source).Text());
}

bool MoveFileAtRestart(const char* source, const char* destination) {
  String wideSource, wideDestination;
  if (!PathToWide(source, wideSource) || !PathToWide(destination, wideDestination)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return MoveFileAtRestartW(wideSource.TextW(), wideDestination.TextW());
}

bool AddWininitRename(const char* name, const char* value) {
  // An empty side would make a line without a target or a source. ShortAnsiPath could hand in such
  // a text, so it is refused before the file is touched.
  if (!name || !*name || !value || !*value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  String file = InWindowsDirectory(u"wininit.ini");
  String text;
  // A missing file is no failure: the first rename starts a new wininit.ini from empty text.
  FileError loaded = LoadFileW(file.TextW(), text);
  // A file we could not read must not be overwritten with our line alone.
  if (loaded != kFileOk && loaded != kFileNotFound) return false;
  AddWininitRenameText(text, name, value);
  return SaveFileW(file.TextW(), text.Data(), text.Length()) == kFileOk;
}

bool RemoveFileW(const wchar16* path, uint32_t flags) {
  if ((flags & kDeleteOnlyIfEmpty) && HasContent(path)) {
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  if (flags & kDeleteAtRestart) return DeleteAtRestartW(path);
  // The fallback to the restart is ours, whatever the core has been given.
  if (DeleteFilePathW(path, flags & ~uint32_t(kDeleteAtRestartOnFailure))) return true;
  DWORD error = GetLastError();
  if ((flags & kDeleteAtRestartOnFailure) && !IsMissingPathError(error)) return DeleteAtRestartW(path);
  SetLastError(error);
  return false;
}

bool RemoveFile(const char* path, uint32_t flags) {
  String wide;
  if (!PathToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return RemoveFileW(wide.TextW(), flags);
}

// The report receives text on success and on failure alike, and every failure after the temporary
// file was made also deletes that file.
bool ReplaceAtRestart(const char* destination, const void* data, int64_t size, const PackageFileDate* times,
                      String& report) {
  String temporary;
  if (!MakeTemporaryBeside(destination, temporary)) {
    ReportNoTemporary(destination, report);
    return false;
  }
  if (!WriteAll(temporary, static_cast<const uint8_t*>(data), size)) {
    // Reported before the deletion below, which may replace the write's error.
    ReportNoTemporary(destination, report);
    DeleteFileW(Win(temporary));
    return false;
  }
  return RegisterReplacement(destination, temporary, times, report);
}

bool ReplaceAtRestartWithCopy(const char* destination, const char* source, String& report) {
  String temporary, wideSource;
  if (!MakeTemporaryBeside(destination, temporary)) {
    ReportNoTemporary(destination, report);
    return false;
  }
  // FALSE allows the copy to overwrite the temporary file should it already exist. A source path
  // that cannot be converted takes the same way out as a failed copy.
  if (!PathToWide(source, wideSource) || !CopyFileW(Win(wideSource), Win(temporary), FALSE)) {
    ReportNoTemporary(destination, report);
    DeleteFileW(Win(temporary));
    return false;
  }
  // No times are passed, so the copy keeps the last write time CopyFileW gave it from the source.
  return RegisterReplacement(destination, temporary, nullptr, report);
}

// Returns true also when there is nothing to clean; false means that the key could not be opened
// or the shortened list could not be written.
bool CleanPendingRenames(const LowerPathSet& files, bool log) {
  HKEY key;
  LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
  if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
  String value;
  DWORD type = 0;
  LONG read = ERROR_MORE_DATA;
  // The system may add to the list between the two calls.
  for (int attempt = 0; attempt < 4 && read == ERROR_MORE_DATA; attempt++) {
    // Each attempt asks for the size anew, since a list that grew no longer fits the buffer of the
    // attempt before.
    DWORD size = 0;
    read = RegQueryValueExW(key, kPendingValue, nullptr, &type, nullptr, &size);
    if (read != ERROR_SUCCESS) break;
    value.SetLength(int32_t(size));
    read = RegQueryValueExW(key, kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(value.Data()), &size);
    // The second call may return less than was announced, and bytes left beyond it would be parsed
    // as paths.
    if (read == ERROR_SUCCESS) value.SetLength(int32_t(size));
  }
  if (read != ERROR_SUCCESS || type != REG_MULTI_SZ) {
    // A missing value, or one of another type, is left as it is and counts as done.
    RegCloseKey(key);
    return true;
  }
  Vector<PendingRename> pairs;
  ParsePendingRenames(value.Data(), value.Length(), pairs);
  RebootHooks& hooks = CurrentRebootHooks();
  if (pairs.Count() > 0 && log) hooks.log("\r\n");
  String lines;
  // Passing no log keeps lines empty. The recycling of temporary copies happens inside this call,
  // before the shortened list is written back.
  int32_t dropped = DropPendingRenames(pairs, files, log ? &lines : nullptr, hooks.recycle);
  if (!lines.IsEmpty()) hooks.log(lines.Text());
  bool ok = true;
  // An unchanged list is not written, so a run that drops nothing leaves the value untouched.
  if (dropped > 0) {
    String rewritten = PendingRenamesValue(pairs);
    ok = RegSetValueExW(key, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(rewritten.Data()),
                        DWORD(rewritten.Length())) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}
