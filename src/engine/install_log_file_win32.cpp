// The log's files: the temporary copy of the running log, Install.LOG, and
// opening it for the user.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "core/disk_file.h"
#include "core/file_system.h"
#include "engine/install_log.h"
#include "engine/write_installed_file.h"

namespace {

DiskFile gTemporary;

const wchar_t* Win(const String& text) { return reinterpret_cast<const wchar_t*>(text.TextW()); }

// Writes the temporary log's content to `out`, leaving the temporary file's
// position at its end for later appends.
bool CopyTemporaryLog(DiskFile& out) {
  if (!IsInstallLogOpen()) return true;
  bool ok = gTemporary.Seek(0);
  char block[4096];
  for (int64_t left = gTemporary.Size(); ok && left > 0;) {
    int32_t n = left < int64_t(sizeof block) ? int32_t(left) : int32_t(sizeof block);
    ok = gTemporary.Read(block, n) && WriteFileBytes(out, block, n);
    left -= n;
  }
  gTemporary.SeekFromEnd(0);
  return ok;
}

bool WriteText(DiskFile& out, const char* text, int32_t length) { return WriteFileBytes(out, text, length); }

}  // namespace

bool OpenInstallLog() {
  CloseInstallLog();
  if (gTemporary.Open("", kNameTempInSystemTemp | kShareRead) == kFileOk) {
    CurrentInstallLog().temporary = &gTemporary;
    return true;
  }
  // The name may have been made before the open failed.
  if (!gTemporary.WideName().IsEmpty()) DeleteFilePathW(gTemporary.WideName().TextW());
  return false;
}

bool IsInstallLogOpen() { return CurrentInstallLog().temporary != nullptr; }

void CloseInstallLog() {
  InstallLog& log = CurrentInstallLog();
  if (!log.temporary) return;
  String name = gTemporary.WideName();
  gTemporary.Close();
  DeleteFilePathW(name.TextW());
  log.temporary = nullptr;
}

bool WriteInstallLogBytes(const char* bytes, int32_t length) {
  if (!IsInstallLogOpen()) return false;
  return gTemporary.Write(bytes, length);
}

bool AppendInstallLogRecord(const wchar16* pathW, const String& header, const String& tail) {
  DiskFile out;
  const bool existed = GetFileAttributesW(reinterpret_cast<const wchar_t*>(pathW)) != INVALID_FILE_ATTRIBUTES;
  if (out.OpenW(pathW, kOpenAlways | kOpenAtEnd | kOpenWideName | kShareRead) != kFileOk) return false;
  const int64_t before = out.Size();
  bool ok = before <= 0 || WriteText(out, kInstallLogSeparator, int32_t(strlen(kInstallLogSeparator)));
  ok = ok && WriteText(out, header.Data(), header.Length()) && CopyTemporaryLog(out) &&
       WriteText(out, tail.Data(), tail.Length());
  if (!ok) {
    // A record cut short (a full disk) is taken back: the earlier records
    // stay as they were, and a log this call made goes again.
    if (out.Seek(before)) out.Truncate();
    out.Close();
    if (!existed) DeleteFilePathW(pathW);
    return false;
  }
  out.Close();
  return true;
}

String KeepInstallLog(const String& tail) {
  if (!IsInstallLogOpen()) return String();
  WriteInstallLogBytes(tail.Data(), tail.Length());
  String name = gTemporary.WideName();
  gTemporary.Close();
  CurrentInstallLog().temporary = nullptr;
  return name;
}

bool OpenForUser(const String& pathW, const String& directoryW, const String& fallbackCommandW) {
  HINSTANCE shell = ShellExecuteW(nullptr, L"open", Win(pathW), nullptr,
                                  directoryW.IsEmpty() ? nullptr : Win(directoryW), SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(shell) > 32) return true;
  String command = fallbackCommandW;  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(command.DataW()), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool AppendToFileRetrying(const wchar16* pathW, const String& bytes, int tries, uint32_t waitMs) {
  for (int i = 0; i < tries; ++i) {
    DiskFile file;
    FileError result = file.OpenW(pathW, kOpenAlways | kOpenAtEnd | kOpenWideName | kOpenNoLockRetry);
    if (result == kFileOk) return file.Write(bytes);
    if (result != kFileLocked) return false;
    if (i + 1 < tries) Sleep(waitMs);
  }
  return false;
}
