// Test helper of the file tests under Wine: a fresh folder under the
// prefix's temporary directory for every test, removed with all it holds.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/path.h"

inline const wchar16* U(const std::wstring& s) { return reinterpret_cast<const wchar16*>(s.c_str()); }

inline void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = dir + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

class TempFolderTest : public ::testing::Test {
 protected:
  explicit TempFolderTest(const wchar_t* prefix) : prefix_(prefix) {}
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    static int serial = 0;
    // Process ids come round again; a folder left by a killed run is skipped.
    do {
      dir_ = std::wstring(temp) + prefix_ + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
    } while (!CreateDirectoryW(dir_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(GetFileAttributesW(dir_.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  }
  void TearDown() override { RemoveTree(dir_); }

  std::wstring PathOf(const wchar_t* name) const { return dir_ + L"\\" + name; }
  // The 8-bit form the engine's callers hold.
  std::string Narrow(const wchar_t* name) const { return PathFromWide(U(PathOf(name))).Text(); }
  void Put(const wchar_t* name, const std::string& bytes = "x") {
    HANDLE h = CreateFileW(PathOf(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }

  std::wstring dir_;

 private:
  const wchar_t* prefix_;
};
