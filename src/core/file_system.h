// Directories, deletion, attributes, copies, temporary files, listings,
// drives and the system's error texts. 8-bit paths follow the `|` rule of
// core/path.h. Failures return false and leave the system error set.
#pragma once
#include "core/string.h"
#include "core/types.h"

// A blank path is false; the current directory is switched there and back.
bool DirectoryExists(const char* path);
bool DirectoryExistsW(const wchar16* path);
// With every missing parent; true when the directory exists afterwards.
bool MakeDirectory(const char* path);
bool MakeDirectoryW(const wchar16* path);

enum : uint32_t { kRemoveKeepShellFiles = 0x1 };  // leave thumbs.db and desktop.ini
// Refuses drive roots and shorter paths (ERROR_BAD_PATHNAME) untouched.
// thumbs.db and desktop.ini are deleted first when nothing else is in the
// folder.
bool RemoveDirectoryPath(const char* path, uint32_t flags = 0);
bool RemoveDirectoryPathW(const wchar16* path, uint32_t flags = 0);

enum : uint32_t {
  kDeleteKeepReadOnly = 0x1,
  kDeleteAtRestart = 0x2,
  kDeleteAtRestartOnFailure = 0x10,  // unless the file or path is simply missing
  kDeleteToRecycleBin = 0x80,
  kDeleteMissingIsDeleted = 0x800,
};
bool DeleteFilePath(const char* path, uint32_t flags = 0);
bool DeleteFilePathW(const wchar16* path, uint32_t flags = 0);
// True for the system errors that say a file or a folder of its path is not there.
bool IsMissingPathError(uint32_t error);

// Restart-time deletion, owned by the reboot-time operations. Until they
// register theirs, scheduling fails with ERROR_CALL_NOT_IMPLEMENTED.
typedef bool (*DeleteAtRestartFunction)(const wchar16* path);
void SetDeleteAtRestartFunction(DeleteAtRestartFunction schedule);
bool ScheduleDeleteAtRestart(const wchar16* path);

// Only the bits in `mask` change; nothing is written when nothing would.
bool ChangeFileAttributes(const char* path, uint32_t values, uint32_t mask);
bool ChangeFileAttributesW(const wchar16* path, uint32_t values, uint32_t mask);
bool CopyFilePath(const char* from, const char* to, bool failIfExists);
bool CopyFilePathW(const wchar16* from, const wchar16* to, bool failIfExists);

// The system's temporary path with a final backslash, or "c:\temp".
String SystemTempDirectoryW();
// A new empty file "VKTxxxx.tmp" in `directory` (the temporary folder when
// empty or null), renamed to `extension` (with or without its dot) when one
// is given. `fallBack` tries the temporary folder when `directory` fails.
bool MakeTemporaryFileW(const wchar16* directory, const wchar16* extension, String& path, bool fallBack = true);
bool MakeTemporaryFile(const char* directory, const char* extension, String& path, bool fallBack = true);

struct FileDate {
  int16_t year, month, day, hour, minute, second;
};

struct FileInfo {
  uint32_t attributes;
  int64_t size;
  String name;       // UTF-16
  String shortName;  // UTF-16, may be empty
  FileDate lastAccess, lastWrite, creation;
};

enum : int { kListContinue = 0, kListStop = 2 };
typedef int (*ListCallback)(void* context, const FileInfo& info);
// Calls back for every valid entry matching `pattern` (system wildcards).
// A stop answer ends the listing with false and ERROR_OPERATION_ABORTED.
bool ListDirectoryW(const wchar16* pattern, ListCallback callback, void* context, bool localTimes = false);
bool ListDirectory(const char* pattern, ListCallback callback, void* context, bool localTimes = false);

// `root` such as "C:\" (any path on the drive for the space functions).
bool DriveSpace(const char* root, uint64_t& freeBytes, uint64_t& totalBytes);
uint32_t ClusterSize(const char* root);  // 0 when unknown
bool DriveExists(char letter);
enum DriveKind : int { kDriveUnknown, kDriveRemovable, kDriveFixed, kDriveRemote, kDriveCdRom, kDriveRam };
DriveKind KindOfDrive(const char* root);
struct VolumeInfo {
  String name;            // UTF-16
  uint32_t serialNumber;
  String fileSystem;      // UTF-16
  bool compressed;
};
bool GetVolumeInfo(const char* root, VolumeInfo& info);

// "" for 0, "Unknown" for 1124, "Incorrect password." for 86, else the
// system's text in the user's language without trailing white space.
String SystemErrorText(uint32_t code);    // ANSI
String SystemErrorTextW(uint32_t code);   // UTF-16
