#include <windows.h>
#include <shellapi.h>

#include "arguments.h"
#include "text_encoding.h"

// The narrow argv holds the ANSI code page; file names outside it would be lost.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!w) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::wstring s(w[i]);
    out.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(s.data()), s.size()));
  }
  LocalFree(w);
  return out;
}
