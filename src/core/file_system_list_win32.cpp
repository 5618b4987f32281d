// Directory listings through the system's own wildcard matching.
#include <windows.h>

#include "core/file_system.h"
#include "core/path.h"

namespace {

// Walks the entries that match a pattern and hands those with valid names to a callback, until it
// asks to stop or the entries run out. ListDirectory converts its pattern and leaves the rest to
// ListDirectoryW. One FileInfo is refilled for each entry, so a callback must copy what it wants
// to keep.
FileDate ToDate(const FILETIME& time, bool local) {
  FILETIME shown = time;
  if (local) FileTimeToLocalFileTime(&time, &shown);
  SYSTEMTIME t = {};
  FileTimeToSystemTime(&shown, &t);
  FileDate d;
  d.year = int16_t(t.wYear);
  d.month = int16_t(t.wMonth);
  d.day = int16_t(t.wDay);
  d.hour = int16_t(t.wHour);
  d.minute = int16_t(t.wMinute);
  d.second = int16_t(t.wSecond);
  return d;
}

}  // namespace

bool ListDirectoryW(const wchar16* pattern, ListCallback callback, void* context, bool localTimes) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern), &found);
  if (find == INVALID_HANDLE_VALUE) {
    // Nothing matching is an empty listing, not a failure.
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
  }
  FileInfo info;
  do {
    const wchar16* name = reinterpret_cast<const wchar16*>(found.cFileName);
    // In a do-while loop this jumps to the condition, so the search still advances.
    if (!IsValidEntryNameW(name)) continue;
    info.attributes = found.dwFileAttributes;
    // The high half is widened before the shift: high 1 and low 5 give 4,294,967,301.
    info.size = int64_t(uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow);
    info.name.AssignW(name);
    info.shortName.AssignW(reinterpret_cast<const wchar16*>(found.cAlternateFileName));
    info.lastAccess = ToDate(found.ftLastAccessTime, localTimes);
    info.lastWrite = ToDate(found.ftLastWriteTime, localTimes);
    info.creation = ToDate(found.ftCreationTime, localTimes);
    if (callback(context, info) == kListStop) {
      FindClose(find);
      // Set after FindClose, which could otherwise replace it.
      SetLastError(ERROR_OPERATION_ABORTED);
      return false;
    }
  } while (FindNextFileW(find, &found));
  // Running out of entries is the normal end; another error means the listing is incomplete and
  // returns false.
  DWORD error = GetLastError();
  FindClose(find);
  SetLastError(error);
  return error == ERROR_NO_MORE_FILES;
}

bool ListDirectory(const char* pattern, ListCallback callback, void* context, bool localTimes) {
  String wide;
  if (!PathToWide(pattern, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return ListDirectoryW(wide.TextW(), callback, context, localTimes);
}
