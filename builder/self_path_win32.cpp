/*
 * Asks Windows for the module path; failure or a filled, truncated buffer falls back to argv0.
 */
#include <windows.h>

#include "self_path.h"

std::filesystem::path SelfPath(const char* argv0) {
  wchar_t buf[32768];
  DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  if (n > 0 && n < 32768) return std::filesystem::path(std::wstring(buf, n));
  return std::filesystem::absolute(argv0);
}
