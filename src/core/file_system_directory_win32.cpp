// Directories: whether one exists, making one with its parents, removing one.
#include <windows.h>

#include "core/char_class.h"
#include "core/file_system.h"
#include "core/path.h"

namespace {

const wchar_t* Win(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

bool IsBlank(const wchar16* path) {
  if (!path) return true;
  for (; *path; path++)
    if (!IsWhite(*path)) return false;
  return true;
}

bool IsShellFile(const String& nameW) {
  const wchar_t* name = Win(nameW);
  return lstrcmpiW(name, L"thumbs.db") == 0 || lstrcmpiW(name, L"desktop.ini") == 0;
}

int StopAtOtherEntry(void*, const FileInfo& info) { return IsShellFile(info.name) ? kListContinue : kListStop; }

// True when nothing but thumbs.db and desktop.ini is in the folder; false
// also when it cannot be listed.
bool HoldsOnlyShellFiles(const String& dirW) {
  return ListDirectoryW(JoinPathW(dirW.TextW(), u"*").TextW(), StopAtOtherEntry, nullptr);
}

}  // namespace

bool DirectoryExistsW(const wchar16* path) {
  if (IsBlank(path)) return false;
  // Switching there also answers for folders whose listing is denied to us.
  String saved;
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n > 0) {
    saved.SetLengthW(int32_t(n));
    n = GetCurrentDirectoryW(n, reinterpret_cast<wchar_t*>(saved.DataW()));
    saved.SetLengthW(int32_t(n));
  }
  bool switched = SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(path)) != 0;
  DWORD error = GetLastError();
  if (switched && n > 0) SetCurrentDirectoryW(Win(saved));
  SetLastError(error);
  return switched || error == ERROR_ACCESS_DENIED;
}

bool DirectoryExists(const char* path) {
  String wide;
  return PathToWide(path, wide) && DirectoryExistsW(wide.TextW());
}

bool MakeDirectoryW(const wchar16* path) {
  if (IsBlank(path)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  // A folder made now exists: the usual case needs one request, not the
  // checks before and after it.
  if (CreateDirectoryW(reinterpret_cast<const wchar_t*>(path), nullptr)) return true;
  if (DirectoryExistsW(path)) return true;
  String parent;
  parent.AssignW(path);
  if (RemoveLastElementW(parent) && parent.LengthW() > 3 && !DirectoryExistsW(parent.TextW()))
    MakeDirectoryW(parent.TextW());
  CreateDirectoryW(reinterpret_cast<const wchar_t*>(path), nullptr);
  DWORD error = GetLastError();
  bool exists = DirectoryExistsW(path);
  SetLastError(error);
  return exists;
}

bool MakeDirectory(const char* path) {
  String wide;
  if (!PathToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return MakeDirectoryW(wide.TextW());
}

bool RemoveDirectoryPathW(const wchar16* path, uint32_t flags) {
  int32_t n = LengthOfW(path);
  // Never a drive root, whatever the caller computed.
  if (n <= 3) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  String dir;
  dir.AssignW(path, path[n - 1] == '\\' ? n - 1 : n);
  if (!(flags & kRemoveKeepShellFiles) && HoldsOnlyShellFiles(dir)) {
    // The shell drops these into folders it has shown; they would keep an
    // otherwise empty folder alive. A folder that stays keeps them.
    DeleteFilePathW(JoinPathW(dir.TextW(), u"thumbs.db").TextW(), 0);
    DeleteFilePathW(JoinPathW(dir.TextW(), u"desktop.ini").TextW(), 0);
  }
  if (RemoveDirectoryW(Win(dir))) return true;
  DWORD error = GetLastError();
  SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
  return false;
}

bool RemoveDirectoryPath(const char* path, uint32_t flags) {
  String wide;
  if (!PathToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return RemoveDirectoryPathW(wide.TextW(), flags);
}
