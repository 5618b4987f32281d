// Path forms that only the system knows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/path.h"

namespace {

// Only the pointer type changes: wchar_t has 16 bits on Windows, like wchar16.
std::wstring Std(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }
// The pointer belongs to s and is valid only while s lives unchanged.
const wchar16* U(const std::wstring& s) { return reinterpret_cast<const wchar16*>(s.c_str()); }

TEST(PathSystem, ShortAndLongForms) {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  // The spaces and the length rule out an 8.3 name, so a short form has to differ. The process id
  // keeps parallel runs apart.
  std::wstring dir = std::wstring(temp) + L"Parnassel long folder " + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  String shortForm = ShortPathW(U(dir));
  // This needs a temporary folder on a volume that creates 8.3 names.
  EXPECT_NE(dir, Std(shortForm));
  EXPECT_EQ(std::wstring::npos, Std(shortForm).find(L' '));
  // The case is ignored because the temporary path comes back as the environment spells it, which
  // may differ from the names on disk.
  EXPECT_EQ(0, lstrcmpiW(dir.c_str(), Std(LongPathW(shortForm.TextW())).c_str()));
  // 8-bit callers get the same, in their own form.
  String narrow = PathFromWide(U(dir));
  EXPECT_STREQ(PathFromWide(shortForm.TextW()).Text(), ShortPath(narrow.Text()).Text());
  // A path the system cannot resolve comes back as it was.
  std::wstring missing = dir + L"\\no such file.txt";
  EXPECT_EQ(missing, Std(ShortPathW(U(missing))));
  EXPECT_EQ(missing, Std(LongPathW(U(missing))));
  EXPECT_STREQ("|C:\\\xCE\xA9 none", LongPath("|C:\\\xCE\xA9 none").Text());
  RemoveDirectoryW(dir.c_str());
}

TEST(PathSystem, CommandInterpreter) {
  wchar_t saved[MAX_PATH + 1] = {0};
  // The result is 0 when the variable does not exist, and then there is nothing to restore at the
  // end.
  DWORD had = GetEnvironmentVariableW(L"COMSPEC", saved, MAX_PATH + 1);
  SetEnvironmentVariableW(L"COMSPEC", L"D:\\tools\\shell.exe");
  EXPECT_EQ(L"D:\\tools\\shell.exe", Std(CommandInterpreterW()));
  // A null value deletes the variable, which makes the function fall back to cmd.exe in the system
  // directory.
  SetEnvironmentVariableW(L"COMSPEC", nullptr);
  wchar_t system[MAX_PATH + 1];
  GetSystemDirectoryW(system, MAX_PATH + 1);
  EXPECT_EQ(std::wstring(system) + L"\\cmd.exe", Std(CommandInterpreterW()));
  if (had) SetEnvironmentVariableW(L"COMSPEC", saved);
}

}  // namespace
