// A file's last-write time in seconds since 1970 (UTC), read the same way on
// every platform so that package dates do not depend on the clock type of
// std::filesystem.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

std::optional<int64_t> FileModifiedUnix(const std::filesystem::path& path);
