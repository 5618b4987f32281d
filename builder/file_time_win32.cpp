#include <windows.h>

#include "file_time.h"

std::optional<int64_t> FileModifiedUnix(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  uint64_t ticks = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  // 100-ns ticks since 1601 to seconds since 1970.
  return int64_t(ticks / 10000000ull) - 11644473600ll;
}
