// Uninstallation under Wine: a product installed by a psbuild-made installer
// is removed by its uninstaller, started as Windows starts it, and the
// machine's files and registry are compared with a snapshot taken before the
// installation. Then the partial and the refused uninstallations: a file in
// use, a product that is not there, a damaged record.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

const wchar_t kProduct[] = L"Uninstall Test";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kSharedKey[] = "Software\\Parnassel Tests Shared";

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = towlower(c);
  return s;
}

// ---- The snapshot: every file (with its size) and folder below the system
// drive, every key and value of the machine's software and of the user.

using Snapshot = std::set<std::wstring>;

// Wine links the user's Desktop, Documents and the like to folders of the
// machine it runs on, outside its drive; what is there is not the product's.
bool LinkedOutOfTheDrive(const std::wstring& path) {
  static const wchar_t* const kLinked[] = {L"desktop", L"documents", L"downloads", L"music", L"pictures", L"videos",
                                           L"appdata\\roaming\\microsoft\\windows\\templates"};
  wchar_t profile[MAX_PATH] = {};
  GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
  for (const wchar_t* name : kLinked)
    if (Lower(path) == Lower(std::wstring(profile) + L"\\" + name)) return true;
  // Wine's own files, rewritten as it likes; the product puts nothing there.
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  return Lower(path) == Lower(windows);
}

void AddFiles(const std::wstring& folder, Snapshot& out) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out.insert(Lower(path) + L"\\");
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !LinkedOutOfTheDrive(path)) AddFiles(path, out);
    } else {
      out.insert(Lower(path) + L" " + std::to_wstring(data.nFileSizeLow));
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// The classes are read separately (ClassNames): in Wine's registry they hold
// tens of thousands of keys, and links that a recursive walk would follow
// round in circles.
bool SystemClasses(const std::wstring& path) {
  const std::wstring lower = Lower(path);
  return lower == L"hklm\\software\\classes" || lower == L"hkcu\\software\\classes" ||
         lower.find(L"\\wow6432node") != std::wstring::npos;
}

// Deep enough for every key the product writes; a registry link that leads
// back to its own parent ends there too.
const int kKeyDepth = 7;

void AddKeys(HKEY key, const std::wstring& path, Snapshot& out, int depth = 0) {
  out.insert(Lower(path) + L"\\");
  if (SystemClasses(path) || depth == kKeyDepth) return;
  wchar_t name[16384];
  BYTE data[8192];
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = 16384, size = sizeof data, type = 0;
    LONG rc = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
    std::wstring line = Lower(path) + L"\\" + std::wstring(name, nameLength) + L"=" + std::to_wstring(type) + L":";
    if (rc == ERROR_SUCCESS)
      for (DWORD b = 0; b < size; ++b) line += wchar_t(L"0123456789abcdef"[data[b] >> 4]), line += wchar_t(L"0123456789abcdef"[data[b] & 15]);
    out.insert(line);
  }
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = 16384;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    AddKeys(sub, path + L"\\" + name, out, depth + 1);
    RegCloseKey(sub);
  }
}

// What Wine itself changes while programs run, whoever they are: its own
// bookkeeping keys, the temporary folders and the user's recent-files lists.
bool ChangedByWine(const std::wstring& entry) {
  static const wchar_t* const kVolatile[] = {
      L"hkcu\\software\\wine\\",
      L"\\temp\\",
      L"hklm\\software\\microsoft\\windows nt\\currentversion\\perflib",
      L"hkcu\\software\\microsoft\\windows\\currentversion\\explorer\\",
  };
  for (const wchar_t* v : kVolatile)
    if (entry.find(v) != std::wstring::npos) return true;
  return false;
}

Snapshot TakeSnapshot() {
  Snapshot s;
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  AddFiles(std::wstring(windows, 2), s);
  HKEY software;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &software) == ERROR_SUCCESS) {
    AddKeys(software, L"HKLM\\Software", s);
    RegCloseKey(software);
  }

  AddKeys(HKEY_CURRENT_USER, L"HKCU", s);
  // Of the classes: every name at the top, and the whole of the two the
  // product's association uses.
  wchar_t name[1024];
  for (DWORD i = 0;; ++i) {
    DWORD length = 1024;
    if (RegEnumKeyExW(HKEY_CLASSES_ROOT, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    s.insert(L"hkcr\\" + Lower(name) + L"\\");
  }
  for (const wchar_t* used : {L".psunin", L"ParnasselTests.UninFile"}) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, used, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    AddKeys(key, std::wstring(L"HKCR\\") + used, s);
    RegCloseKey(key);
  }
  for (auto i = s.begin(); i != s.end();) i = ChangedByWine(*i) ? s.erase(i) : std::next(i);
  return s;
}

// The entries of `a` that `b` lacks, one per line.
std::string Missing(const Snapshot& a, const Snapshot& b) {
  std::string out;
  for (const std::wstring& e : a)
    if (!b.count(e)) out += ToUtf8(e) + "\n";
  return out;
}

// ---- The product.

bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = 0) {
  HKEY key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::wstring UninstallValue(const wchar_t* name) {
  HKEY key;
  std::wstring path = std::wstring(kUninstallKey) + kProduct;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[2048] = {};
  DWORD size = sizeof text - sizeof(wchar_t);
  LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? text : L"";
}

void SetText(HKEY root, const char* key, const char* name, const std::string& text) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0) << key;
  RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(h);
}

// The item lines of Uninstall.DAT: the lines before its first empty one.
std::vector<std::string> Items(const std::string& record) {
  std::vector<std::string> items;
  for (size_t start = 0, end; (end = record.find("\r\n", start)) != std::string::npos && end > start; start = end + 2)
    items.push_back(record.substr(start, end - start));
  return items;
}

class Uninstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Outside the temporary folders, which the snapshot leaves out.
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    root_ = new std::wstring(std::wstring(windows, 3) + L"ps-e2e-uninstall-" + std::to_wstring(GetCurrentProcessId()));
    CreateDirectoryW(root_->c_str(), nullptr);
    setup_ = new std::wstring(*root_ + L"\\uninstall-setup.exe");
    ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(PS_UNINSTALL_PROJECT) + L"\" -o \"" +
                       *setup_ + L"\" --engine \"" + EnginePath() + L"\""),
              0);
  }
  static void TearDownTestSuite() { RemoveTree(*root_); }

  void SetUp() override {
    ForgetInstalledProduct(kProduct);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = *root_ + L"\\" + std::wstring(name.begin(), name.end());
    // The publisher's key that other tests leave empty would go with the
    // product's (its empty parents go too): the machine starts without it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Parnassel Tests");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Parnassel Tests");
    // Another program owns the extension, and the shared key exists.
    SetText(HKEY_CLASSES_ROOT, ".psunin", nullptr, "Other.Program");
    SetText(HKEY_CURRENT_USER, kSharedKey, "Other", "theirs");
  }
  void TearDown() override {
    ForgetInstalledProduct(kProduct);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".psunin");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "ParnasselTests.UninFile");
    RegDeleteTreeA(HKEY_CURRENT_USER, kSharedKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Parnassel Tests\\Uninstall Test");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Parnassel Tests\\Uninstall Test");
  }

  void Install() {
    ASSERT_EQ(RunToEnd(L"\"" + *setup_ + L"\" /a /d:\"" + dir_ + L"\""), 1);
    ASSERT_FALSE(UninstallValue(L"QuietUninstallString").empty());
  }
  // As the system's program list does it, with the command the key holds.
  long RunQuietUninstall() { return RunToEnd(UninstallValue(L"QuietUninstallString")); }

  static std::wstring* root_;
  static std::wstring* setup_;
  std::wstring dir_;
};

std::wstring* Uninstall::root_;
std::wstring* Uninstall::setup_;

TEST_F(Uninstall, LeavesTheMachineAsItWasBeforeTheInstallation) {
  const Snapshot before = TakeSnapshot();
  Install();
  ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Parnassel Tests\\Uninstall Test\\Settings"));
  ASSERT_EQ(LoadBytes(dir_ + L"\\docs\\deeper\\manual.txt"), "Its manual.\r\n");

  EXPECT_EQ(RunQuietUninstall(), 0);
  EXPECT_EQ(LoadBytes(*root_ + L"\\batches.txt"), "first\r\nsecond\r\n");
  DeleteFileW((*root_ + L"\\batches.txt").c_str());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallKey) + kProduct, KEY_WOW64_32KEY));

  // The uninstaller cannot delete itself while it runs: its self-removal
  // batch waits for it to end, takes it, then the two folders it leaves.
  for (int i = 0; i < 300 && GetFileAttributesW(dir_.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  EXPECT_EQ(GetFileAttributesW(dir_.c_str()), INVALID_FILE_ATTRIBUTES) << "the self-removal left the folder";
  Snapshot after = TakeSnapshot();
  // The registry line marked to keep stays by design.
  const std::wstring kept = L"hkcu\\software\\parnassel tests shared\\Kept=1:";
  auto keptValue = after.lower_bound(kept);
  const bool keptThere = keptValue != after.end() && keptValue->rfind(kept, 0) == 0;
  EXPECT_TRUE(keptThere);
  if (keptThere) after.erase(keptValue);
  EXPECT_EQ(Missing(before, after), "") << "gone since the snapshot";
  EXPECT_EQ(Missing(after, before), "") << "new since the snapshot";
}

TEST_F(Uninstall, AFileInUseStaysAloneInTheRecordAndASecondRunFinishes) {
  Install();
  const std::wstring busy = dir_ + L"\\readme.txt";
  HANDLE held = CreateFileW(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Something stays for a second run: a failure for a deployment tool.
  EXPECT_EQ(RunQuietUninstall(), 1603);
  EXPECT_EQ(GetFileAttributesW((dir_ + L"\\docs\\deeper\\manual.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::string record = LoadBytes(dir_ + L"\\uninstall\\Uninstall.DAT");
  // The folder stays recorded as the installation's own, for the second run.
  EXPECT_EQ(Items(record), (std::vector<std::string>{Ansi(busy), "~" + Ansi(dir_)})) << record;
  EXPECT_NE(record.find("\r\n[Registry2]\r\n"), std::string::npos) << record;
  // The key stays for the next attempt, without what is already done.
  EXPECT_FALSE(UninstallValue(L"QuietUninstallString").empty());
  EXPECT_EQ(UninstallValue(L"UninstallBatch1"), L"");
  EXPECT_EQ(UninstallValue(L"ProductRegistry"), L"");
  EXPECT_EQ(LoadBytes(*root_ + L"\\batches.txt"), "first\r\n");

  CloseHandle(held);
  EXPECT_EQ(RunQuietUninstall(), 0);
  EXPECT_EQ(GetFileAttributesW(busy.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((dir_ + L"\\uninstall\\Uninstall.DAT").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallKey) + kProduct, KEY_WOW64_32KEY));
  // The first batch ran once: its value went with the first run.
  EXPECT_EQ(LoadBytes(*root_ + L"\\batches.txt"), "first\r\nsecond\r\n");
  DeleteFileW((*root_ + L"\\batches.txt").c_str());
}

// A record made by hand under the product's key: values, and the text of
// Uninstall.DAT in `dir_\data` (none when `record` is null).
void MakeRecord(const std::wstring& dir, const char* installLocation, const char* record) {
  HKEY key;
  const std::wstring path = std::wstring(kUninstallKey) + kProduct;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                            &key, nullptr),
            0);
  auto text = [&](const char* name, const std::string& value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  };
  text("InstallLocation", installLocation);
  text("UninstallSubdir", "data");
  text("ProductFlags", std::to_string((1ull << 2) | (1ull << 29)));
  RegCloseKey(key);
  if (!record) return;
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW((dir + L"\\data").c_str(), nullptr);
  PutText(dir + L"\\data\\Uninstall.DAT", record);
}

TEST_F(Uninstall, RecordsThatCannotBeUsedAreRefusedWithTheirMessage) {
  const std::string dir = Ansi(dir_);
  struct Case {
    const char* what;
    bool makeKey;
    std::string installLocation;
    const char* record;
    std::string text;
  } cases[] = {
      {"no key", false, "", nullptr, "No product named 'Uninstall Test' is installed."},
      {"no installation folder", true, "", nullptr,
       "The uninstall information for Uninstall Test is corrupt.\r\n\r\nThe uninstallation cannot be performed."},
      {"no Uninstall.DAT", true, dir, nullptr,
       "The uninstall information for Uninstall Test could not be loaded.\r\n\r\nFilepath: " + dir +
           "\\data\\Uninstall.DAT\r\nCode "},
      // It would name whatever lies below the current folder.
      {"a relative installation folder", true, "data\\..", "\r\n[Strings]\r\n",
       "The uninstall information for Uninstall Test is corrupt.\r\n\r\nThe uninstallation cannot be performed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetInstalledProduct(kProduct);
    if (c.makeKey) MakeRecord(dir_, c.installLocation.c_str(), c.record);
    // Where a relative folder would find the record.
    SetCurrentDirectoryW(dir_.c_str());
    const BoxRun run = RunAndReadBox(L"\"" + EnginePath() + L"\" /u:\"Uninstall Test\"");
    ASSERT_TRUE(run.boxSeen);
    EXPECT_EQ(run.caption, "Error");
    EXPECT_EQ(run.text.compare(0, c.text.size(), c.text), 0) << run.text;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 1605u);  // the product is not installed
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallKey) + kProduct, KEY_WOW64_32KEY), c.makeKey);
  }
}

TEST_F(Uninstall, ADamagedRecordRemovesOnlyWhatItNames) {
  CreateDirectoryW(dir_.c_str(), nullptr);
  const std::wstring named = dir_ + L"\\named.txt", bystander = dir_ + L"\\bystander.txt";
  PutText(named, "named");
  PutText(bystander, "not named");
  PutText(*root_ + L"\\relative.txt", "relative");
  // Files the record names that are gone already, and one whose folder is:
  // nothing to do, and no failure that would keep the record.
  const std::string record = "relative.txt\r\n~\r\n!\r\n" + Ansi(named) + "\r\n" + Ansi(dir_) + "\\gone.txt\r\n" +
                             Ansi(dir_) + "\\no folder\\gone.txt\r\n~" + Ansi(dir_) +
                             "\r\n\r\n[Strings]\r\n~999\r\n\r\n[Associations]\r\n.psunin~!~\r\n~!~~!~\r\n"
                             "\r\n[ConditionalDelete]\r\n" + Ansi(bystander) + ",1\r\n" + Ansi(dir_) +
                             "\\*.txt,1,not a date,8\r\n[Registry2]\r\n,,,\r\n\\HKLM\r\n";
  MakeRecord(dir_, Ansi(dir_).c_str(), nullptr);
  CreateDirectoryW((dir_ + L"\\data").c_str(), nullptr);
  PutText(dir_ + L"\\data\\Uninstall.DAT", record);
  SetCurrentDirectoryW(root_->c_str());
  // A finished uninstallation removes the program that ran it: a copy of
  // the engine plays the uninstaller, as it does on a user's machine.
  const std::wstring uninstaller = dir_ + L"\\data\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(EnginePath().c_str(), uninstaller.c_str(), FALSE));
  EXPECT_EQ(RunToEnd(L"\"" + uninstaller + L"\" /a /u:\"Uninstall Test\""), 0);
  EXPECT_EQ(GetFileAttributesW(named.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(LoadBytes(bystander), "not named");
  EXPECT_EQ(LoadBytes(*root_ + L"\\relative.txt"), "relative");
  char type[64] = {};
  LONG size = sizeof type;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".psunin", type, &size), 0);
  EXPECT_STREQ(type, "Other.Program");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallKey) + kProduct, KEY_WOW64_32KEY));
}

}  // namespace
