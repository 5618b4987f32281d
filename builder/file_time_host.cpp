#include <sys/stat.h>
#include <sys/time.h>

#include "file_time.h"

std::optional<int64_t> FileModifiedUnix(const std::filesystem::path& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return int64_t(st.st_mtime);
}

std::optional<FileFacts> LookAtFile(const std::filesystem::path& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileFacts{uint64_t(st.st_size), int64_t(st.st_mtime)};
}

bool SetFileModifiedUnix(const std::filesystem::path& path, int64_t seconds) {
  // utimes takes the access time first and the modification time second; both get the same value.
  struct timeval tv[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
  return utimes(path.c_str(), tv) == 0;
}

bool SetPackageAttributes(const std::filesystem::path& path, uint32_t attributes) {
  // Only read-only (bit 0) has a POSIX form; hidden, system and archive have none.
  if (attributes == 0xFFFFFFFFu || !(attributes & 1)) return true;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // Takes the write permission from owner, group and others and keeps the remaining mode bits.
  return chmod(path.c_str(), st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
