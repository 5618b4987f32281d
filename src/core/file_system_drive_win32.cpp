// Drives: space, cluster size, kind and volume information.
#include <windows.h>

#include "core/file_system.h"
#include "core/path.h"

namespace {

// The root the system's drive functions want: "X:\" for a drive letter,
// otherwise the path as given with a final backslash (UNC shares).
String RootOf(const char* path) {
  String wide;
  char letter = DriveLetter(path);
  if (letter) {
    wchar16 root[4] = {wchar16(letter), ':', '\\', 0};
    wide.AssignW(root);
    return wide;
  }
  PathToWide(path, wide);
  // "\\server\share" becomes "\\server\share\". The length test keeps an empty path from being
  // indexed at -1.
  if (wide.LengthW() > 0 && wide.TextW()[wide.LengthW() - 1] != '\\') wide.AppendCharW('\\');
  return wide;
}

const wchar_t* Win(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

}  // namespace

bool DriveSpace(const char* root, uint64_t& freeBytes, uint64_t& totalBytes) {
  // Zeroed before anything can fail, so a false result leaves both at 0.
  freeBytes = totalBytes = 0;
  String wide;
  if (!PathToWide(root, wide)) return false;
  // Missing on the first 9x releases.
  typedef BOOL(WINAPI * SpaceEx)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  // Looked up by name, so that the program still loads where the export is absent. kernel32 is
  // already in every process, so its handle needs no release.
  SpaceEx spaceEx = reinterpret_cast<SpaceEx>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetDiskFreeSpaceExW")));
  if (spaceEx) {
    ULARGE_INTEGER available, total, free;
    if (!spaceEx(Win(wide), &available, &total, &free)) return false;
    // The space open to the calling user, which a quota can make smaller than the drive's total
    // free space in `free`.
    freeBytes = available.QuadPart;
    totalBytes = total.QuadPart;
    return true;
  }
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
  // Unlike the newer call, this one wants a root, so the path is reduced by RootOf.
  if (!GetDiskFreeSpaceW(Win(RootOf(root)), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return false;
  // Widened to 64 bits before multiplying: 8 sectors of 512 bytes make 4,096, and 1,048,576 such
  // clusters are 4,294,967,296 bytes, one more than 32 bits can hold.
  uint64_t cluster = uint64_t(sectorsPerCluster) * bytesPerSector;
  freeBytes = cluster * freeClusters;
  totalBytes = cluster * clusters;
  return true;
}

uint32_t ClusterSize(const char* root) {
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
  if (!GetDiskFreeSpaceW(Win(RootOf(root)), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return 0;
  return sectorsPerCluster * bytesPerSector;
}

bool DriveExists(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
  if (letter < 'A' || letter > 'Z') return false;
  wchar_t root[4] = {wchar_t(letter), L':', L'\\', 0};
  // A drive without a medium counts as existing: an empty CD-ROM drive still answers DRIVE_CDROM.
  return GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR;
}

DriveKind KindOfDrive(const char* root) {
  switch (GetDriveTypeW(Win(RootOf(root)))) {
    case DRIVE_REMOVABLE: return kDriveRemovable;
    case DRIVE_FIXED: return kDriveFixed;
    case DRIVE_REMOTE: return kDriveRemote;
    case DRIVE_CDROM: return kDriveCdRom;
    case DRIVE_RAMDISK: return kDriveRam;
    // Also taken for DRIVE_NO_ROOT_DIR, so a missing drive is reported as unknown.
    default: return kDriveUnknown;
  }
}

bool GetVolumeInfo(const char* root, VolumeInfo& info) {
  wchar_t name[MAX_PATH + 1] = {0}, fileSystem[MAX_PATH + 1] = {0};
  DWORD serial = 0, longest = 0, flags = 0;
  // `info` is filled only after success; on failure the caller's values stay as they were.
  if (!GetVolumeInformationW(Win(RootOf(root)), name, MAX_PATH + 1, &serial, &longest, &flags, fileSystem,
                             MAX_PATH + 1))
    return false;
  info.name.AssignW(reinterpret_cast<const wchar16*>(name));
  info.serialNumber = serial;
  info.fileSystem.AssignW(reinterpret_cast<const wchar16*>(fileSystem));
  // Set when the whole volume is compressed, not when the file system merely supports compressed
  // files.
  info.compressed = (flags & FS_VOL_IS_COMPRESSED) != 0;
  return true;
}
