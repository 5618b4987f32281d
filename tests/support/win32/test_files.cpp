/*
 * Reads and writes whole files, turns wide texts into ANSI and reads or removes uninstall keys in
 * the registry. ErrorText passes its result through Ansi, so both yield text in the same code
 * page. The two registry functions address the same 32-bit view, so one removes the very key the
 * other reads.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <iterator>

#include "message_box_probe.h"

std::string LoadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutText(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT leaves only this function; the calling test runs on unless it checks for the
  // failure.
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << ToUtf8(path);
  DWORD written = 0;
  WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(h);
}

std::string Ansi(const std::wstring& w) {
  // The extra byte keeps the buffer non-empty for an empty `w`; the call then returns 0 and the
  // result is empty.
  std::string a(w.size() * 2 + 1, '\0');
  a.resize(WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), &a[0], int(a.size()), nullptr, nullptr));
  return a;
}

std::string ErrorText(DWORD code) {
  wchar_t* message = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // For an unknown code `message` stays null and `n` is 0, which gives an empty text.
  std::wstring text(message ? message : L"", n);
  LocalFree(message);
  while (!text.empty() && std::wcschr(L" \t\r\n", text.back())) text.pop_back();
  return Ansi(text);
}

void ForgetInstalledProduct(const wchar_t* product) {
  std::wstring path = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product;
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_32KEY, 0);
}

std::wstring UninstallCommand(const wchar_t* product, const wchar_t* value) {
  HKEY key;
  const std::wstring path = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[2048] = {};
  // Holds back the last wchar_t, so a value stored without a terminator still ends in zero.
  DWORD size = sizeof text - sizeof(wchar_t);
  RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return text;
}
