#include "registry_tree.h"

#include <gtest/gtest.h>

void SetRegistryText(HKEY root, const std::string& key, const char* name, const std::string& text, REGSAM view) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &h, nullptr), 0) << key;
  EXPECT_EQ(RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1)), 0)
      << key;
  RegCloseKey(h);
}

std::string RegistryTree(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "";
  std::string out = key + "\\\n";
  char name[512];
  BYTE data[2048];
  for (DWORD i = 0;; ++i) {
    DWORD n = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValueA(h, i, name, &n, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    out += key + " [" + std::string(name, n) + "] " + std::to_string(type) + " " +
           std::string(reinterpret_cast<char*>(data), size) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    DWORD n = sizeof name;
    if (RegEnumKeyExA(h, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out += RegistryTree(root, key + "\\" + std::string(name, n));
  }
  RegCloseKey(h);
  return out;
}
