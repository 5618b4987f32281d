#include <windows.h>

#include "common/message_numbers.h"
#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/corrupt_package.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/reboot_ops.h"
#include "engine/setup_state.h"
#include "engine/write_installed_file.h"

namespace {

const uint32_t kClearOnFailure = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool FileTimeOf(const PackageFileDate& d, uint64_t& time) {
  SYSTEMTIME st = {};
  st.wYear = WORD(d.year), st.wMonth = WORD(d.month), st.wDay = WORD(d.day);
  st.wHour = WORD(d.hour), st.wMinute = WORD(d.minute), st.wSecond = WORD(d.second);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  time = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  return true;
}

// A file that is not there yet is made as a new one; only an existing file is
// replaced (CREATE_ALWAYS). Replacing truncates, and under Wine a Linux file
// system then writes a truncated file out as it is closed, which costs a
// small file about as much again as its writing.
bool OpenForWriting(DiskFile& file, const char* path) {
  if (file.Open(path, kCreateNew) == kFileOk) return true;
  const DWORD error = GetLastError();
  return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && file.Open(path, kModeWriteNew) == kFileOk;
}

// The times are set through the handle that wrote the file: opening it a
// second time costs as much again as the writing of a small file.
bool WriteOnce(const char* path, const uint8_t* data, int64_t size, const PackageFileDate& date) {
  DiskFile file;
  if (!OpenForWriting(file, path)) return false;
  bool ok = size == 0 || file.Write(data, int32_t(size));
  DWORD error = GetLastError();
  uint64_t time;
  if (ok && date.HasDate() && date.HasTime() && FileTimeOf(date, time)) file.SetLastWriteTime(time, true);
  file.Close();
  SetLastError(error);
  return ok;
}

bool DrivePresent(const char* path) {
  char letter = DriveLetter(path);
  return letter == 0 || DriveExists(letter);
}

}  // namespace

WriteResult WriteInstalledFile(SetupState& state, const char* path, const uint8_t* data, int64_t size,
                               const PackageFileDate& date, String& failures, uint32_t attributes,
                               bool existedBefore) {
  WriteResult result;
  if (size < 0) ReportCorruptPackage(state, kCorruptNegativeWriteSize);
  DWORD error = 0;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (WriteOnce(path, data, size, date)) {
      if (HasFlag(state.ProductFlags, kFlagVerifyWrittenFiles) && !HasSameContent(path, data, size)) {
        if (attempt < 3) continue;
        SetLastError(0);
        failures.AppendFormat("%s %s\r\n%s\r\n\r\n", Message(state, kMsgWriteFailed).Text(), path, SystemErrorText(0).Text());
        return result;
      }
      if (attributes != kKeepAttributes) ChangeFileAttributes(path, attributes, kSettableAttributes);
      result.written = true;
      return result;
    }
    error = GetLastError();
    if (attempt == 1) {
      if (error == ERROR_PATH_NOT_FOUND) MakeDirectory(DirectoryPart(path).Text());
      if (HasFlag(state.ProductFlags, kFlagClearAttributesOnFailure)) ChangeFileAttributes(path, 0, kClearOnFailure);
    }
    if (attempt < 3) Sleep(50);
  }

  String text("\r\n");
  text.Append(Message(state, kMsgWriteFailed));
  text.AppendChar(' ');
  text.Append(path);
  text.Append("\r\n");
  bool present = DrivePresent(path);
  if (present) {
    text.Append(SystemErrorText(error));
    text.Append("\r\n\r\n");
  } else {
    text.AppendFormat("Drive %c: is not present.\r\n", DriveLetter(path));
  }
  if ((existedBefore || HasFlag(state.ProductFlags, kFlagReplaceNewFilesAtRestart)) && present &&
      error != ERROR_INVALID_NAME && ReplaceAtRestart(path, data, size, &date, text)) {
    state.ProductFlags |= FlagMask(kFlagRestartNeeded);
    // A file handed over for restart-time replacement is logged, not reported.
    LogText(text);
    result.replacedAtRestart = true;
    return result;
  }
  failures.Append(text);
  return result;
}
