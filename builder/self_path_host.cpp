/*
 * Follows the /proc/self/exe link; if that fails, makes argv0 absolute against the current
 * directory.
 */
#include <system_error>

#include "self_path.h"

std::filesystem::path SelfPath(const char* argv0) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return p;
  return std::filesystem::absolute(argv0, ec);
}
