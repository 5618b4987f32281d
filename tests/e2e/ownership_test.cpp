// A machine with a life of its own: user files in every shell folder, other
// programs' files beside them, a folder of the user's chosen as the
// installation folder. For each row a psbuild-made product is installed and
// uninstalled (twice where a file is in use), and every canary must be
// there byte for byte afterwards while the product's own things are gone.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "canaries.h"
#include "message_box_probe.h"
#include "test_files.h"

namespace {

const wchar_t kProduct[] = L"Ownership Test";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ownership Test";

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = towlower(c);
  return s;
}

std::wstring UninstallValue(const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[2048] = {};
  DWORD size = sizeof text - sizeof(wchar_t);
  LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? text : L"";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The item lines of Uninstall.DAT: the lines before its first empty one.
std::vector<std::string> Items(const std::string& record) {
  std::vector<std::string> items;
  for (size_t start = 0, end; (end = record.find("\r\n", start)) != std::string::npos && end > start; start = end + 2)
    items.push_back(record.substr(start, end - start));
  return items;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Waits for the self-removal batch, which outlives the uninstaller.
void WaitUntilGone(const std::wstring& path) {
  for (int i = 0; i < 300 && Exists(path); ++i) Sleep(100);
}

struct Folders {
  std::wstring profile, desktop, documents, music, pictures, videos, downloads, localAppData, appData, favorites,
      commonDocuments, commonAppData, programs, startup, sendTo;
};

Folders MachineFolders() {
  Folders f;
  f.profile = ShellFolder(CSIDL_PROFILE);
  f.desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  f.documents = ShellFolder(CSIDL_PERSONAL);
  f.music = ShellFolder(CSIDL_MYMUSIC);
  f.pictures = ShellFolder(CSIDL_MYPICTURES);
  f.videos = ShellFolder(CSIDL_MYVIDEO);
  f.downloads = f.profile + L"\\Downloads";
  f.localAppData = ShellFolder(CSIDL_LOCAL_APPDATA);
  f.appData = ShellFolder(CSIDL_APPDATA);
  f.favorites = ShellFolder(CSIDL_FAVORITES);
  f.commonDocuments = ShellFolder(CSIDL_COMMON_DOCUMENTS);
  f.commonAppData = ShellFolder(CSIDL_COMMON_APPDATA);
  f.programs = ShellFolder(CSIDL_PROGRAMS);
  f.startup = ShellFolder(CSIDL_STARTUP);
  f.sendTo = ShellFolder(CSIDL_SENDTO);
  return f;
}

// What the user and other programs keep on the machine. Desktop and
// Favorites hold nothing but their desktop.ini, as on a fresh profile.
Canaries MachineCanaries(const Folders& f) {
  wchar_t programFiles[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE);
  return {
      {f.desktop + L"\\desktop.ini", "[.ShellClassInfo]\r\nLocalizedResourceName=Desktop\r\n"},
      {f.favorites + L"\\desktop.ini", "[.ShellClassInfo]\r\nLocalizedResourceName=Favorites\r\n"},
      {f.documents + L"\\letter.txt", "Dear reader,\r\n"},
      {f.music + L"\\song.mp3", std::string("ID3\x03\0\0", 6)},
      {f.pictures + L"\\photo.jpg", "\xFF\xD8\xFF\xE0 picture"},
      {f.videos + L"\\clip.mp4", "ftypisom"},
      {f.downloads + L"\\other-setup.exe", "MZ another program"},
      {f.localAppData + L"\\OtherApp\\settings.ini", "[window]\r\nx=10\r\n"},
      {f.appData + L"\\OtherApp\\config.ini", "[user]\r\nname=ann\r\n"},
      {f.commonDocuments + L"\\shared.txt", "for everyone\r\n"},
      {f.commonAppData + L"\\OtherApp\\data.bin", std::string("\0\1\2\3", 4)},
      {f.programs + L"\\Other App\\Other App.lnk", "not really a link"},
      {f.startup + L"\\", ""},
      {f.sendTo + L"\\", ""},
      {std::wstring(programFiles) + L"\\Other App\\other.exe", "MZ other"},
  };
}

class Ownership : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    base_ = new std::wstring(std::wstring(windows, 3) + L"ps-e2e-ownership-" + std::to_wstring(GetCurrentProcessId()));
    // The products are built beside the rows' folders, where no row
    // installs: a fault in one row cannot take the next row's sources.
    build_ = new std::wstring(*base_ + L"\\build");
    root_ = new std::wstring(*base_ + L"\\rows");
    CreateDirectoryW(base_->c_str(), nullptr);
    CreateDirectoryW(build_->c_str(), nullptr);
    CreateDirectoryW(root_->c_str(), nullptr);
    CreateDirectoryW((*build_ + L"\\data").c_str(), nullptr);
    PutText(*build_ + L"\\data\\readme.txt", "The product's readme.\r\n");
    PutText(*build_ + L"\\data\\manual.txt", "The product's manual.\r\n");
    PutText(*build_ + L"\\data\\note.txt", "The product's note.\r\n");
  }
  static void TearDownTestSuite() { RemoveTree(*base_); }
  void SetUp() override { ForgetInstalledProduct(kProduct); }
  void TearDown() override { ForgetInstalledProduct(kProduct); }

  // An installer of the product with `flags` added and `files` appended.
  std::wstring MakeSetup(const std::string& name, const std::string& flags, const std::string& files) {
    const std::wstring project = *build_ + L"\\" + std::wstring(name.begin(), name.end()) + L".toml";
    PutText(project,
            "[product]\nname = \"Ownership Test\"\npublisher = \"Parnassel Tests\"\nversion = \"1.0\"\n"
            "install_dir = \"Parnassel Tests\\\\Ownership Test\"\nuninstall_subdir = \"uninstall\"\n"
            "uninstaller_name = \"uninstall.exe\"\n"
            "flags = [\"uninstaller\", \"uninstaller-image\", \"no-background-window\"" + flags + "]\n\n"
            "[[files]]\nsource = \"data/readme.txt\"\nname = \"readme.txt\"\n\n"
            "[[files]]\nsource = \"data/manual.txt\"\nname = \"docs\\\\deeper\\\\manual.txt\"\n" + files);
    const std::wstring setup = *build_ + L"\\" + std::wstring(name.begin(), name.end()) + L"-setup.exe";
    EXPECT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + project + L"\" -o \"" + setup +
                       L"\" --engine \"" + EnginePath() + L"\""),
              0);
    return setup;
  }

  static std::wstring* base_;
  static std::wstring* build_;
  static std::wstring* root_;
};

std::wstring* Ownership::base_;
std::wstring* Ownership::build_;
std::wstring* Ownership::root_;

const char kTree[] = ", \"remove-install-tree\"";

TEST_F(Ownership, UninstallingTakesOnlyWhatTheInstallationMade) {
  const Folders f = MachineFolders();
  // Deleting through a link would reach the host's files: the prefix must
  // hold every folder the rows touch as a folder of its own.
  const std::vector<std::wstring> touched = {f.profile,   f.desktop,         f.documents,     f.music,
                                             f.pictures,  f.videos,          f.downloads,     f.localAppData,
                                             f.appData,   f.favorites,       f.commonDocuments, f.commonAppData,
                                             f.programs,  f.startup,         f.sendTo,        *root_};
  ASSERT_EQ(LinkedFolders(touched), "") << "folders linked out of the prefix; nothing is deleted";
  for (const std::wstring& folder : touched) ASSERT_FALSE(folder.empty());

  const std::wstring work = f.documents + L"\\Work";
  const Canaries machine = MachineCanaries(f);
  const Canaries theirs = {
      {work + L"\\thesis.txt", "Chapter 1\r\n"},
      {*root_ + L"\\keep.txt", "kept beside the rows\r\n"},
  };
  const std::string notes =
      "\n[[files]]\nsource = \"data/note.txt\"\ndestination = \"%DesktopDir%\\\\Desk Notes\\\\\"\n"
      "\n[[files]]\nsource = \"data/note.txt\"\ndestination = \"%FavoritesDir%\\\\Sub\\\\\"\n";
  struct Row {
    const char* what;
    std::wstring dir;       // as given to /d:
    std::wstring location;  // the canonical folder the installation must use
    std::string flags, files;
    bool made;  // the installation makes the folder: it goes, with its publisher folder
    bool inUse;
  } rows[] = {
      {"documents-dot", f.documents + L"\\.", f.documents, kTree, "", false, false},
      {"dotdot", *root_ + L"\\new\\..", *root_, kTree, "", false, false},
      {"music", f.music, f.music, kTree, "", false, false},
      {"local-appdata", f.localAppData, f.localAppData, kTree, "", false, false},
      {"user-folder", work, work, kTree, "", false, false},
      {"desktop-sub", *root_ + L"\\desk\\Pub\\Prod", *root_ + L"\\desk\\Pub\\Prod", kTree, notes, true, false},
      {"in-use", *root_ + L"\\busy\\Pub\\Prod", *root_ + L"\\busy\\Pub\\Prod", kTree, "", true, true},
      {"clean", *root_ + L"\\clean\\Pub\\Prod", *root_ + L"\\clean\\Pub\\Prod", "", "", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ForgetInstalledProduct(kProduct);
    PlantCanaries(machine);
    PlantCanaries(theirs);
    const Canaries before = [&] {
      Canaries all = machine;
      for (const auto& c : theirs) all.insert(c);
      // Everything in the user's folders as it is now, whatever the rows
      // before left there.
      for (const std::wstring& folder : {f.desktop, f.favorites, f.documents, f.music, f.localAppData}) {
        Canaries tree = SnapshotTree(folder);
        all.insert(tree.begin(), tree.end());
      }
      return all;
    }();
    const std::wstring setup = MakeSetup(row.what, row.flags, row.files);
    ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + row.dir + L"\""), 1);
    EXPECT_EQ(Lower(UninstallValue(L"InstallLocation")), Lower(row.location));
    const std::wstring dir = row.location, data = dir + L"\\uninstall";
    ASSERT_EQ(LoadBytes(dir + L"\\docs\\deeper\\manual.txt"), "The product's manual.\r\n");
    const std::vector<std::string> installed = Items(LoadBytes(data + L"\\Uninstall.DAT"));
    EXPECT_EQ(Joined(installed).find("uninstall.exe"), std::string::npos) << Joined(installed);
    // A folder the installation made is the product's, with what is in it.
    if (row.made && !row.flags.empty()) PutText(dir + L"\\added later.txt", "in the product's folder");
    const std::wstring quiet = UninstallValue(L"QuietUninstallString");
    ASSERT_FALSE(quiet.empty());

    if (row.inUse) {
      const std::wstring busy = dir + L"\\docs\\deeper\\manual.txt";
      HANDLE held = CreateFileW(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
      // A run that leaves files for a second one is not a complete uninstallation.
      EXPECT_EQ(RunToEnd(quiet), 1603);
      const std::string record = Joined(Items(LoadBytes(data + L"\\Uninstall.DAT")));
      EXPECT_NE(record.find(Ansi(busy) + "\n"), std::string::npos) << record;
      EXPECT_NE(record.find("~" + Ansi(dir + L"\\docs\\deeper") + "\n"), std::string::npos) << record;
      EXPECT_NE(record.find("~" + Ansi(dir + L"\\docs") + "\n"), std::string::npos) << record;
      EXPECT_FALSE(UninstallValue(L"QuietUninstallString").empty());
      CloseHandle(held);
    }
    EXPECT_EQ(RunToEnd(quiet), 0);
    EXPECT_EQ(UninstallValue(L"QuietUninstallString"), L"");
    const std::wstring publisher = dir.substr(0, dir.rfind(L'\\'));
    WaitUntilGone(data);
    if (row.made) WaitUntilGone(publisher);

    EXPECT_EQ(ChangedCanaries(before), "");
    for (const wchar_t* own : {L"\\readme.txt", L"\\docs\\deeper\\manual.txt", L"\\docs", L"\\uninstall"})
      EXPECT_FALSE(Exists(dir + own)) << Ansi(dir + own);
    EXPECT_FALSE(Exists(f.desktop + L"\\Desk Notes"));
    EXPECT_FALSE(Exists(f.favorites + L"\\Sub"));
    // The folders it made, the publisher's too; the test's own folder stays.
    if (row.made) {
      EXPECT_FALSE(Exists(publisher)) << "the publisher folder stays";
    }
    EXPECT_TRUE(Exists(*root_ + L"\\keep.txt"));
  }
}

}  // namespace
