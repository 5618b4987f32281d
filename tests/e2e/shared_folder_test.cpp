// Where the folders of an installation without an uninstaller lie: the
// shared folder below Common Files and a shortcut's relative folder below
// the installation folder, whatever the current directory of whoever
// started the installer; and the shared folder's rights come only with the
// installation folder's.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

std::wstring CommonFiles() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, path);
  return path;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SharedFolder, RelativeFoldersAreBelowTheirBasesNotTheCurrentDirectory) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"ps-e2e-shared-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring started = root + L"\\started-here", dir = root + L"\\installed";
  const std::wstring shared = CommonFiles() + L"\\Parnassel Shared Test";
  RemoveTree(shared);
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW(started.c_str(), nullptr);
  PutText(root + L"\\lib.dll", "library");
  PutText(root + L"\\tool.exe", "MZ");
  PutText(root + L"\\shared.toml",
          "[product]\n"
          "name = \"Shared Folder Test\"\n"
          "shared_folder = \"Parnassel Shared Test\"\n"
          "flags = [\"always-write-log\", \"grant-shared-rights\"]\n"
          "[[files]]\n"
          "source = \"lib.dll\"\n"
          "kind = \"shared\"\n"
          "[[files]]\n"
          "source = \"tool.exe\"\n"
          "[[shortcut]]\n"
          "target = \"tool.exe\"\n"
          "name = \"Tool\"\n"
          "folder = \"Links\"\n");
  const std::wstring setup = root + L"\\shared-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root + L"\\shared.toml\" -o \"" + setup +
                     L"\" --engine \"" + EnginePath() + L"\""),
            0);
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  SetCurrentDirectoryW(started.c_str());
  EXPECT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + dir + L"\""), 1);
  SetCurrentDirectoryW(before);

  EXPECT_EQ(LoadBytes(shared + L"\\lib.dll"), "library");
  EXPECT_TRUE(Exists(dir + L"\\Links\\Tool.LNK"));
  EXPECT_FALSE(Exists(started + L"\\Parnassel Shared Test"));
  EXPECT_FALSE(Exists(started + L"\\Links"));
  // grant-shared-rights extends grant-install-dir-rights; alone it grants nothing.
  const std::string log = LoadBytes(dir + L"\\Install.LOG");
  EXPECT_NE(log, "");
  EXPECT_EQ(log.find("Granting rights"), std::string::npos) << log;

  RemoveTree(shared);
  RemoveTree(root);
}

}  // namespace
