// A file's last-write time in seconds since 1970 (UTC), read the same way on
// every platform so that package dates do not depend on the clock type of
// std::filesystem.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

std::optional<int64_t> FileModifiedUnix(const std::filesystem::path& path);
// A regular file's size and last-write time in one look; nothing for what is
// not there, not readable or not a regular file.
struct FileFacts {
  uint64_t size = 0;
  int64_t modifiedUnix = 0;
};
std::optional<FileFacts> LookAtFile(const std::filesystem::path& path);
// Restores what extract can of a packaged file: its date, and its attributes
// (the read-only bit on POSIX hosts, all of them on Windows). False when the
// host refused.
bool SetFileModifiedUnix(const std::filesystem::path& path, int64_t seconds);
bool SetPackageAttributes(const std::filesystem::path& path, uint32_t attributes);
