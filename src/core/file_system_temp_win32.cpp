// Temporary files: "VKTxxxx.tmp" from the system, optionally given another
// extension.
#include <windows.h>

#include "core/file_system.h"
#include "core/path.h"
#include "core/vector.h"

namespace {

const wchar_t* Win(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

// The system names a file that it has just created; only the rename to the
// wanted extension can clash, and then we ask again.
bool MakeIn(const String& directory, const wchar16* extension, int attempts, String& path) {
  bool renaming = extension && *extension && !(extension[0] == '.' && extension[1] == 0);
  // Clashing files stay until the end, so that the system does not hand out
  // their numbers again.
  Vector<String> clashes;
  bool made = false;
  for (int i = 0; i < attempts && !made; i++) {
    wchar_t name[MAX_PATH + 1];
    if (!GetTempFileNameW(Win(directory), L"VKT", 0, name)) break;
    String temporary;
    temporary.AssignW(reinterpret_cast<const wchar16*>(name));
    if (!renaming) {
      path = static_cast<String&&>(temporary);
      made = true;
      break;
    }
    String target = temporary;
    ReplaceExtensionW(target, extension);
    if (MoveFileW(Win(temporary), Win(target))) {
      path = static_cast<String&&>(target);
      made = true;
      break;
    }
    DWORD error = GetLastError();
    clashes.Append(temporary);
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    SetLastError(ERROR_FILE_EXISTS);
  }
  DWORD error = GetLastError();
  for (int32_t i = 0; i < clashes.Count(); i++) DeleteFileW(Win(clashes[i]));
  SetLastError(error);
  return made;
}

}  // namespace

String SystemTempDirectoryW() {
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  String dir;
  if (n == 0 || n > MAX_PATH) {
    dir.AssignW(u"c:\\temp");
    return dir;
  }
  dir.AssignW(reinterpret_cast<const wchar16*>(buffer), int32_t(n));
  if (buffer[n - 1] != L'\\') dir.AppendCharW('\\');
  return dir;
}

bool MakeTemporaryFileW(const wchar16* directory, const wchar16* extension, String& path, bool fallBack) {
  path.SetLength(0);
  bool given = directory && *directory;
  if (given) {
    String dir;
    dir.AssignW(directory);
    if (MakeIn(dir, extension, 100, path)) return true;
    if (!fallBack) return false;
  }
  return MakeIn(SystemTempDirectoryW(), extension, 500, path);
}

bool MakeTemporaryFile(const char* directory, const char* extension, String& path, bool fallBack) {
  String dir, ext, wide;
  if (!PathToWide(directory, dir) || !ToWide(extension, kToEnd, ext, kCodePageAnsi)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (!MakeTemporaryFileW(dir.TextW(), ext.TextW(), wide, fallBack)) return false;
  path = PathFromWide(wide.TextW());
  return true;
}
