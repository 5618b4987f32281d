#include <sys/stat.h>

#include "file_time.h"

std::optional<int64_t> FileModifiedUnix(const std::filesystem::path& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return int64_t(st.st_mtime);
}
