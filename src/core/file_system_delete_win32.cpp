// Deleting files (now, at restart, or to the recycle bin), attributes and
// plain copies.
#include <windows.h>
#include <shellapi.h>

#include "core/file_system.h"
#include "core/path.h"

namespace {

// Deletes and copies files and changes their attributes; the wide functions do the work and the
// 8-bit ones convert their paths first. From its flags DeleteFilePathW chooses between the
// function in gScheduleDelete, the recycle bin and a plain deletion, which can itself end in
// scheduling when it fails.
const wchar_t* Win(const wchar16* text) { return reinterpret_cast<const wchar_t*>(text); }

bool NotImplemented(const wchar16*) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}

// Never null, because SetDeleteAtRestartFunction turns null back into NotImplemented;
// ScheduleDeleteAtRestart therefore calls it without a test.
DeleteAtRestartFunction gScheduleDelete = NotImplemented;

// shell32 is looked up when first needed, so that the core needs no more
// than kernel32 at load time.
bool MoveToRecycleBin(const wchar16* path) {
  typedef int(WINAPI * FileOperation)(SHFILEOPSTRUCTW*);
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  FileOperation operation =
      shell ? reinterpret_cast<FileOperation>(reinterpret_cast<void*>(GetProcAddress(shell, "SHFileOperationW")))
            : nullptr;
  if (!operation) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  String from;
  from.AssignW(path);
  from.AppendCharW(0);  // the list of names ends in two zeros
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = Win(from.TextW());
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;  // 0x454
  int result = operation(&op);
  // The shell function reports failure through its result, so that number is stored as the last
  // error for the caller. An aborted operation can still return 0, hence the second test below.
  if (result != 0) SetLastError(DWORD(result));
  return result == 0 && !op.fAnyOperationsAborted;
}

}  // namespace

void SetDeleteAtRestartFunction(DeleteAtRestartFunction schedule) {
  gScheduleDelete = schedule ? schedule : NotImplemented;
}

bool ScheduleDeleteAtRestart(const wchar16* path) { return gScheduleDelete(path); }

bool IsMissingPathError(uint32_t error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool DeleteFilePathW(const wchar16* path, uint32_t flags) {
  if (flags & kDeleteAtRestart) return ScheduleDeleteAtRestart(path);
  if (flags & kDeleteToRecycleBin) {
    if (GetFileAttributesW(Win(path)) == INVALID_FILE_ATTRIBUTES && IsMissingPathError(GetLastError()))
      return flags & kDeleteMissingIsDeleted;
    return MoveToRecycleBin(path);
  }
  // The deletion answers by itself whether the file is there; a read-only
  // file is refused, and loses the attribute for a second try.
  if (DeleteFileW(Win(path))) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED && !(flags & kDeleteKeepReadOnly) &&
      ChangeFileAttributesW(path, 0, FILE_ATTRIBUTE_READONLY)) {
    if (DeleteFileW(Win(path))) return true;
    error = GetLastError();
  }
  if ((flags & kDeleteMissingIsDeleted) && IsMissingPathError(error)) return true;
  if ((flags & kDeleteAtRestartOnFailure) && !IsMissingPathError(error)) return ScheduleDeleteAtRestart(path);
  SetLastError(error);
  return false;
}

bool DeleteFilePath(const char* path, uint32_t flags) {
  String wide;
  if (!PathToWide(path, wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return DeleteFilePathW(wide.TextW(), flags);
}

bool ChangeFileAttributesW(const wchar16* path, uint32_t values, uint32_t mask) {
  DWORD now = GetFileAttributesW(Win(path));
  if (now == INVALID_FILE_ATTRIBUTES) return false;
  // Bits outside the mask come from the file, those inside from `values`: now 0x21, values 0x02
  // and mask 0x03 give 0x20 | 0x02 = 0x22.
  DWORD next = (now & ~mask) | (values & mask);
  if (next == now) return true;
  // Windows expresses "no attributes" as FILE_ATTRIBUTE_NORMAL, so a result of 0 is written that
  // way.
  return SetFileAttributesW(Win(path), next ? next : FILE_ATTRIBUTE_NORMAL) != 0;
}

bool ChangeFileAttributes(const char* path, uint32_t values, uint32_t mask) {
  String wide;
  return PathToWide(path, wide) && ChangeFileAttributesW(wide.TextW(), values, mask);
}

bool CopyFilePathW(const wchar16* from, const wchar16* to, bool failIfExists) {
  return CopyFileW(Win(from), Win(to), failIfExists) != 0;
}

bool CopyFilePath(const char* from, const char* to, bool failIfExists) {
  String wideFrom, wideTo;
  if (!PathToWide(from, wideFrom) || !PathToWide(to, wideTo)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return CopyFilePathW(wideFrom.TextW(), wideTo.TextW(), failIfExists);
}
