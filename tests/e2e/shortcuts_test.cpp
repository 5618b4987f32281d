// A silent installation that makes shortcuts of every kind, under Wine: the
// links are read back through the shell's own link object, the desktop
// folder carries its icon, the documents lie beside the product, and
// Uninstall.DAT names every link and folder that the uninstaller removes.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

// The same name stands in both projects' product tables, in the link names and in the uninstall
// key, so a change here has to be made in the TOML of the second test and in the literal paths as
// well.
const wchar_t kProduct[] = L"Shortcut Test";
// Relative to the Programs folder and two levels deep. RemoveLinks deletes the outer level by its
// literal name, so the two must change together.
const wchar_t kGroup[] = L"Parnassel Tests\\Shortcut Test";

// The buffer starts zeroed, so a failed lookup gives an empty string and not stray characters.
std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
  return path;
}

// The defaults are values that no expected link has: an icon index of -1 where 0 is expected, a
// window state of 0 where the table asks for 1, 3 or 7. A field that was not read therefore fails
// its check.
struct Link {
  bool loaded = false;
  std::wstring target, arguments, workingDir, icon;
  int iconIndex = -1;
  int showCmd = 0;
};

// Needs COM, which SetUp starts on this thread. When the object cannot be made or the file cannot
// be loaded, the result keeps its defaults and `loaded` stays false, which callers can test.
Link ReadLink(const std::wstring& path) {
  Link link;
  IShellLinkW* shell = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell))))
    return link;
  IPersistFile* file = nullptr;
  // The link object offers two interfaces: the file one fills it from disk, and the shell one then
  // hands out the fields.
  if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      wchar_t text[MAX_PATH] = {};
      link.loaded = true;
      // SLGP_RAWPATH asks for the path as the link stores it, with environment variables left
      // unexpanded.
      shell->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
      link.target = text;
      // One buffer serves all the fields. Emptying it before each call keeps the previous field's
      // text from passing for the next one when a call writes nothing.
      text[0] = 0;
      shell->GetArguments(text, MAX_PATH);
      link.arguments = text;
      text[0] = 0;
      shell->GetWorkingDirectory(text, MAX_PATH);
      link.workingDir = text;
      text[0] = 0;
      shell->GetIconLocation(text, MAX_PATH, &link.iconIndex);
      link.icon = text;
      // From the file's header: Wine's link object does not read it back.
      const std::string bytes = LoadBytes(path);
      // The window state is a four-byte number at offset 60 of the shell link header, so at least
      // 60 + 4 = 64 bytes must be there. A shorter file leaves showCmd at 0.
      if (bytes.size() >= 64) memcpy(&link.showCmd, bytes.data() + 60, 4);
    }
    file->Release();
  }
  shell->Release();
  return link;
}

// Splits at CR LF and keeps empty lines. Text after the last CR LF is dropped: "a\r\n\r\nb" gives
// "a" and "", but no "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Compares whole lines, case included. The record of a folder, "~" and its path, is thus not
// mistaken for the record of a file below it.
bool HasLine(const std::vector<std::string>& lines, const std::wstring& line) {
  for (const std::string& l : lines)
    if (l == Ansi(line)) return true;
  return false;
}

// Everything a test builds goes below root_, whose name holds the process id. The links land in
// fixed shell folders that all runs share, so they are cleared by name before and after each test.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"ps-e2e-shortcuts-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
    // An earlier run that was broken off may have left its uninstall entry and links; with those
    // in place a check could pass without this installation having done anything.
    ForgetInstalledProduct(kProduct);
    RemoveLinks();
  }
  void TearDown() override {
    RemoveLinks();
    ForgetInstalledProduct(kProduct);
    RemoveTree(root_);
    CoUninitialize();
  }
  // What the installations leave outside their own folder.
  void RemoveLinks() {
    const std::wstring desktopFolder = Folder(CSIDL_DESKTOPDIRECTORY) + L"\\Shortcut Test Links";
    // The installed folder carries the system attribute, as the first test checks; it is reset
    // before the tree is removed.
    SetFileAttributesW(desktopFolder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(desktopFolder);
    for (int programs : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) RemoveTree(Folder(programs) + L"\\Parnassel Tests");
    // The personal startup link has the name the first test's project gives it; the two common
    // links below come from the second test.
    DeleteFileW((Folder(CSIDL_STARTUP) + L"\\app.txt.LNK").c_str());
    DeleteFileW((Folder(CSIDL_COMMON_STARTUP) + L"\\App.LNK").c_str());
    DeleteFileW((Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\App.LNK").c_str());
  }
  // Builds the installer of `project` and installs it silently into `dir`.
  void Install(const std::wstring& project, const std::wstring& dir) {
    const std::wstring setup = root_ + L"\\shortcuts-setup.exe";
    // A failed ASSERT leaves this helper but not the test that called it, which is why the tests
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + project + L"\" -o \"" + setup +
                       L"\" --engine \"" + EnginePath() + L"\""),
              0);
    // The silent installer is expected to end with 1, whereas psbuild above and the uninstaller
    // end with 0.
    ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + dir + L"\""), 1);
  }
  std::wstring root_;
};

TEST_F(Shortcuts, EveryKindIsMadeAndRecorded) {
  const std::wstring dir = root_ + L"\\Shortcut Test";
  ASSERT_NO_FATAL_FAILURE(Install(WinePath(PS_SHORTCUTS_PROJECT), dir));
  const std::wstring uninstallDir = dir + L"\\uninstall";
  const std::wstring desktopFolder = Folder(CSIDL_DESKTOPDIRECTORY) + L"\\Shortcut Test Links";
  const std::wstring group = Folder(CSIDL_PROGRAMS) + L"\\" + kGroup;
  const std::wstring startupLink = Folder(CSIDL_STARTUP) + L"\\app.txt.LNK";
  const std::wstring uninstaller = uninstallDir + L"\\uninstall.exe";

  const std::string log = LoadBytes(uninstallDir + L"\\Install.LOG");
  EXPECT_EQ(log.find("FAILURE SUMMARY"), std::string::npos) << log;
  // The line end is part of the searched text, so the logged path must stop right after ".LNK".
  EXPECT_NE(log.find("Desktop Folder Shortcut(Sub\\App) >>> " + Ansi(desktopFolder) + "\\Sub\\App.LNK\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Startup Shortcut(app.txt) >>> " + Ansi(startupLink) + "\r\n"), std::string::npos) << log;

  // Each link as the shell reads it: the record's window state reaches the
  // desktop folder, startup and extra folder, not the start menu.
  const struct {
    std::wstring path, target, arguments, workingDir, icon;
    int showCmd;
  } links[] = {
      {desktopFolder + L"\\Sub\\App.LNK", dir + L"\\app.txt", L"-x \"y\"", dir, uninstallDir + L"\\app.ico",
       SW_SHOWMAXIMIZED},
      {group + L"\\Sub\\App.LNK", dir + L"\\app.txt", L"-x \"y\"", dir, uninstallDir + L"\\app.ico", SW_SHOWNORMAL},
      {startupLink, dir + L"\\app.txt", L"/q", L"C:\\", dir + L"\\app.txt", SW_SHOWMINNOACTIVE},
      {dir + L"\\Links\\Kept.LNK", dir + L"\\app.txt", L"", dir, dir + L"\\app.txt", SW_SHOWNORMAL},
      {group + L"\\File Link.LNK", dir + L"\\app.txt", L"", dir, dir + L"\\app.txt", SW_SHOWNORMAL},
      {group + L"\\Installation log.LNK", uninstallDir + L"\\Install.LOG", L"", dir, uninstallDir + L"\\Install.LOG",
       SW_SHOWNORMAL},
      {desktopFolder + L"\\Uninstall Shortcut Test.LNK", uninstaller, L"/u:\"Shortcut Test\"", dir, uninstaller,
       SW_SHOWNORMAL},
      {group + L"\\Uninstall Shortcut Test.LNK", uninstaller, L"/u:\"Shortcut Test\"", L"", uninstaller,
       SW_SHOWNORMAL},
      {uninstallDir + L"\\Uninstall Shortcut Test.LNK", uninstaller, L"/u:\"Shortcut Test\"", L"", uninstaller,
       SW_SHOWNORMAL},
  };
  // A link that cannot be loaded ends the test here; a wrong field is reported and the remaining
  // links are still compared.
  for (const auto& l : links) {
    SCOPED_TRACE(ToUtf8(l.path));
    const Link link = ReadLink(l.path);
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(ToUtf8(link.target), ToUtf8(l.target));
    EXPECT_EQ(ToUtf8(link.arguments), ToUtf8(l.arguments));
    EXPECT_EQ(ToUtf8(link.workingDir), ToUtf8(l.workingDir));
    EXPECT_EQ(ToUtf8(link.icon), ToUtf8(l.icon));
    EXPECT_EQ(link.iconIndex, 0);
    EXPECT_EQ(link.showCmd, l.showCmd);
  }
  // Installed onto a fixed disk: no root shortcut.
  EXPECT_EQ(GetFileAttributesW((dir.substr(0, 3) + L"Shortcut Test root.lnk").c_str()), INVALID_FILE_ATTRIBUTES);

  // The desktop folder shows the product's icon.
  const std::wstring ini = desktopFolder + L"\\Desktop.ini";
  const std::wstring folderIcon = uninstallDir + L"\\Desktop Icon.ico";
  wchar_t value[MAX_PATH] = {};
  // The empty default is written to the buffer when the key is missing, so neither this check nor
  // the next can pass on what the buffer held before.
  GetPrivateProfileStringW(L".ShellClassInfo", L"IconFile", L"", value, MAX_PATH, ini.c_str());
  EXPECT_EQ(ToUtf8(value), ToUtf8(folderIcon));
  GetPrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"", value, MAX_PATH, ini.c_str());
  EXPECT_EQ(std::wstring(value), L"0");
  EXPECT_EQ(LoadBytes(folderIcon), LoadBytes(WinePath(PS_SHORTCUTS_PROJECT_DIR "/folder.ico")));
  // Explorer honours Desktop.ini in a folder that is marked system or read-only, so without this
  // attribute the icon would not show.
  EXPECT_TRUE(GetFileAttributesW(desktopFolder.c_str()) & FILE_ATTRIBUTE_SYSTEM);
  // Both bits must be set; the mask lets other attributes, such as archive, be as they are.
  EXPECT_EQ(GetFileAttributesW(ini.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

  // The documents: the bitmap with its file header again, one readme, two licences.
  EXPECT_EQ(LoadBytes(uninstallDir + L"\\Installer Background.BMP"),
            LoadBytes(WinePath(PS_SHORTCUTS_PROJECT_DIR "/background.bmp")));
  EXPECT_EQ(LoadBytes(dir + L"\\readme.txt"), "Read me");
  EXPECT_EQ(LoadBytes(dir + L"\\eula1.txt"), "License one");
  EXPECT_EQ(LoadBytes(dir + L"\\eula2.txt"), "License two");

  // The uninstaller learns every link and folder, but not the kept link.
  const std::vector<std::string> items = Lines(LoadBytes(uninstallDir + L"\\Uninstall.DAT"));
  // Files stand in the record under their plain path, folders with a "~" before it.
  for (const std::wstring& item :
       {ini, L"~" + desktopFolder, folderIcon, desktopFolder + L"\\Sub\\App.LNK", L"~" + desktopFolder + L"\\Sub",
        group + L"\\Sub\\App.LNK", L"~" + group + L"\\Sub", startupLink, group + L"\\File Link.LNK",
        desktopFolder + L"\\Uninstall Shortcut Test.LNK", group + L"\\Installation log.LNK",
        group + L"\\Uninstall Shortcut Test.LNK", uninstallDir + L"\\Uninstall Shortcut Test.LNK",
        uninstallDir + L"\\Installer Background.BMP", dir + L"\\readme.txt", dir + L"\\eula1.txt",
        dir + L"\\eula2.txt"})
    EXPECT_TRUE(HasLine(items, item)) << ToUtf8(item);
  EXPECT_FALSE(HasLine(items, dir + L"\\Links\\Kept.LNK"));
  // The folder must be absent from the record too, not just the link inside it.
  EXPECT_FALSE(HasLine(items, L"~" + dir + L"\\Links"));

  // And the uninstaller takes them all again, the kept link apart.
  const std::wstring uninstall = UninstallCommand(kProduct, L"QuietUninstallString");
  ASSERT_FALSE(uninstall.empty());
  EXPECT_EQ(RunToEnd(uninstall), 0);
  // The desktop folder stands for all it held: Desktop.ini, the Sub folder and the uninstall link
  // are gone when it is.
  for (const std::wstring& gone : {desktopFolder, group + L"\\Sub\\App.LNK", startupLink, group + L"\\File Link.LNK",
                                   group + L"\\Installation log.LNK", group + L"\\Uninstall Shortcut Test.LNK"})
    EXPECT_EQ(GetFileAttributesW(gone.c_str()), INVALID_FILE_ATTRIBUTES) << ToUtf8(gone);
  EXPECT_NE(GetFileAttributesW((dir + L"\\Links\\Kept.LNK").c_str()), INVALID_FILE_ATTRIBUTES);
}

// For all users, the links go into the machine's folders, and the uninstall
// entry says so for the uninstaller.
TEST_F(Shortcuts, AllUsersUseTheCommonFolders) {
  const std::wstring project = root_ + L"\\all-users.toml";
  // The project lists no files, so the links are made to an app.exe that this package does not
  // bring along.
  PutText(project,
          "[product]\nname = \"Shortcut Test\"\nshortcuts_for = \"all-users\"\nuninstall_subdir = \"uninstall\"\n"
          "start_menu_group = 'Parnassel Tests\\Shortcut Test'\nflags = [\"uninstaller\", \"uninstaller-in-start-menu\"]\n"
          "[[shortcut]]\ntarget = \"app.exe\"\nname = \"App\"\ndesktop = true\nstartup = true\n");
  const std::wstring dir = root_ + L"\\Shortcut Test";
  ASSERT_NO_FATAL_FAILURE(Install(project, dir));
  const std::wstring group = Folder(CSIDL_COMMON_PROGRAMS) + L"\\" + kGroup;
  // The expected target is chosen by the link's own path: one with "Uninstall" in it leads to the
  // uninstaller, the other two to the product. A link that could not be read has an empty target
  // and fails the comparison.
  for (const std::wstring& link : {Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\App.LNK",
                                   Folder(CSIDL_COMMON_STARTUP) + L"\\App.LNK", group + L"\\Uninstall Shortcut Test.LNK"})
    EXPECT_EQ(ToUtf8(ReadLink(link).target), ToUtf8(link.find(L"Uninstall") == std::wstring::npos
                                                         ? dir + L"\\app.exe"
                                                         : dir + L"\\uninstall\\uninstall.exe"))
        << ToUtf8(link);
  // The same links must not have been made for the current user in addition.
  for (int personal : {CSIDL_DESKTOPDIRECTORY, CSIDL_STARTUP})
    EXPECT_EQ(GetFileAttributesW((Folder(personal) + L"\\App.LNK").c_str()), INVALID_FILE_ATTRIBUTES);
  // RegGetValueW takes the buffer's size from `size` and rejects a value that is not a DWORD. As
  // `mode` starts at 0, the 1 expected below has to come from the registry.
  DWORD mode = 0, size = sizeof mode;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Shortcut Test",
                         L"ShortcutMode", RRF_RT_REG_DWORD, nullptr, &mode, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(mode, 1u);
}

}  // namespace
