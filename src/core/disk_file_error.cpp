// The numbered file errors: their fixed texts and the Win32 errors they stand
// for. Plain numbers, so the table is the same on every build.
#include "core/disk_file.h"

namespace {

const char* const kTexts[] = {
    "Success.",
    "An unknown error occurred.",
    "The filename is invalid.",
    "The file was not found.",
    "The directory does not exist.",
    "The file is locked by another application.",
    "Failed to read the file into memory.",
    "Failed to write data to the file.",
    "Too many files are already open.",
    "An invalid parameter was used.",
    "The file already exists.",
    "Too many indexed files exist.",
    "Access denied.",
    "The file's Read-Only attribute is set.",
    "The file's contents are corrupted.",
    "Deletion failed.",
    "The file is too large to load into memory.",
    "Aborted by the user.",
    "Failed to create the directory.",
    "The network path is not valid.",
    "The device is not ready (usually because no disk is inserted).",
    "The drive does not exist.",
};

}  // namespace

const char* FileErrorText(int32_t code) {
  if (code < 0 || code > kFileNoDrive) code = kFileUnknownError;
  return kTexts[code];
}

FileError FileErrorFromSystem(uint32_t systemError) {
  switch (systemError) {
    case 2: return kFileNotFound;         // ERROR_FILE_NOT_FOUND
    case 3: return kFileNoDirectory;      // ERROR_PATH_NOT_FOUND
    case 15: return kFileNoDrive;         // ERROR_INVALID_DRIVE
    case 4: return kFileTooManyOpen;      // ERROR_TOO_MANY_OPEN_FILES
    case 5: return kFileAccessDenied;     // ERROR_ACCESS_DENIED
    case 21: return kFileNotReady;        // ERROR_NOT_READY
    case 32: return kFileLocked;          // ERROR_SHARING_VIOLATION
    case 51:                              // ERROR_REM_NOT_LIST
    case 53:                              // ERROR_BAD_NETPATH
    case 64:                              // ERROR_NETNAME_DELETED
    case 65:                              // ERROR_NETWORK_ACCESS_DENIED
    case 67:                              // ERROR_BAD_NET_NAME
    case 1222: return kFileBadNetworkPath;  // ERROR_NO_NET_OR_BAD_PATH
    case 80: return kFileExists;          // ERROR_FILE_EXISTS
    case 87: return kFileBadParameter;    // ERROR_INVALID_PARAMETER
    case 123: return kFileBadName;        // ERROR_INVALID_NAME
    default: return kFileUnknownError;
  }
}
