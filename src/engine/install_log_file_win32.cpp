// The log's files: the temporary copy of the running log, Install.LOG, and
// opening it for the user.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "core/disk_file.h"
#include "core/file_system.h"
#include "engine/install_log.h"

namespace {

DiskFile gTemporary;

const wchar_t* Win(const String& text) { return reinterpret_cast<const wchar_t*>(text.TextW()); }

// Writes the temporary log's content to `out`, leaving the temporary file's
// position at its end for later appends.
void CopyTemporaryLog(DiskFile& out) {
  if (!IsInstallLogOpen()) return;
  int64_t size = gTemporary.Size();
  if (size > 0 && gTemporary.Seek(0)) CopyFileRange(gTemporary, out, size);
  gTemporary.SeekFromEnd(0);
}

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
  if (out.OpenW(pathW, kOpenAlways | kOpenAtEnd | kOpenWideName | kShareRead) != kFileOk) return false;
  // Write failures from here on are silent: the outcome was already shown.
  if (out.Size() > 0) out.Write(kInstallLogSeparator, int32_t(strlen(kInstallLogSeparator)));
  out.Write(header);
  CopyTemporaryLog(out);
  out.Write(tail);
  out.Close();
  return true;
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
