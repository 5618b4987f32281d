#include <windows.h>

#include "file_time.h"

namespace {

// 100-ns ticks since 1601 to seconds since 1970.
int64_t UnixOf(const FILETIME& t) {
  uint64_t ticks = uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  return int64_t(ticks / 10000000ull) - 11644473600ll;
}

}  // namespace

std::optional<int64_t> FileModifiedUnix(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return UnixOf(data.ftLastWriteTime);
}

std::optional<FileFacts> LookAtFile(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return FileFacts{uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow, UnixOf(data.ftLastWriteTime)};
}

bool SetFileModifiedUnix(const std::filesystem::path& path, int64_t seconds) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The offset is added before scaling, so times before 1970 also come out right: -1 wraps as
  // unsigned and the sum wraps back to 11644473599.
  uint64_t ticks = (uint64_t(seconds) + 11644473600ull) * 10000000ull;
  FILETIME ft{DWORD(ticks), DWORD(ticks >> 32)};
  // The null pointers leave the creation and access times as they are.
  BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  return ok != 0;
}

bool SetPackageAttributes(const std::filesystem::path& path, uint32_t attributes) {
  // The package keeps the Windows attribute bits as they are.
  const uint32_t kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  // All bits set, or none of the four kept bits, means there is nothing to apply; the file is left
  // alone and this counts as success.
  if (attributes == 0xFFFFFFFFu || !(attributes & kept)) return true;
  return SetFileAttributesW(path.c_str(), attributes & kept) != 0;
}
