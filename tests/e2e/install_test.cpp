// Silent installations under Wine: installers made by psbuild.exe run with
// /a and /d into a fresh folder, and what they leave there is checked: the
// files with their bytes, dates and attributes, Install.LOG, the conditional
// deletions and the exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "message_box_probe.h"
#include "test_files.h"
#include "platform/os_version.h"

namespace {

// GetTempPathW gives a path that ends in a backslash, so the folder name is appended directly. The
// process id in the name keeps two runs at the same time out of each other's files. The result of
// CreateDirectoryW is not looked at, so a folder already there is simply used.
std::wstring TempRoot() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring root = std::wstring(dir) + L"ps-e2e-install-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

// The project comes as a narrow build-time path and goes through WinePath, while output must
// already be a Windows path. The paths are quoted because the temporary folder may have spaces in
// its name.
long BuildInstaller(const char* project, const std::wstring& output) {
  return RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(project) + L"\" -o \"" + output +
                  L"\" --engine \"" + EnginePath() + L"\"");
}

// The products of these tests; each installation starts on a machine
// without an earlier one of them.
const wchar_t* const kProducts[] = {L"Hello", L"Install Test", L"Password Test"};

// Forgetting the products first is what lets the tests expect "Install type: New" in the log, even
// when an earlier test has installed the same product. The directory goes between the quotes as
// given, so a caller can pass a plain path or the "|" form that NonAsciiFolders prepares.
long RunSilently(const std::wstring& installer, const std::wstring& directory) {
  for (const wchar_t* product : kProducts) ForgetInstalledProduct(product);
  return RunToEnd(L"\"" + installer + L"\" /a /d:\"" + directory + L"\"");
}

// The defaults describe a missing file: zero attributes and a zero time. A test must look at
// exists first, or a missing file could pass for one without attributes.
struct FileState {
  bool exists = false;
  DWORD attributes = 0;
  SYSTEMTIME lastWrite = {};  // universal time
};

// A single query by path fetches the attributes and the time without opening the file. When it
// fails, the defaults go back with exists still false.
FileState StateOf(const std::wstring& path) {
  FileState s;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return s;
  s.exists = true;
  s.attributes = data.dwFileAttributes;
  FileTimeToSystemTime(&data.ftLastWriteTime, &s.lastWrite);
  return s;
}

// Milliseconds are dropped, so two times within the same second compare as equal. A failed
// comparison then shows readable text such as "2021-03-04 05:06:07".
std::string Stamp(const SYSTEMTIME& t) {
  char text[32];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return text;
}

// A file of `size` bytes whose last-write time is the given local time.
void PutFile(const std::wstring& path, size_t size, int year, int month, int day, int hour = 12, int minute = 0,
             int second = 0) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string bytes(size, 'x');
  DWORD written = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  // The third member of SYSTEMTIME is the day of the week, which the conversion ignores; hence the
  // 0 between month and day.
  SYSTEMTIME local = {WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), WORD(second), 0}, utc;
  FILETIME time;
  // The zone's offset for the given date is applied, including summer time. Giving local times
  // matters near midnight: 23:30 on 1 January in a zone five hours behind is 04:30 on 2 January in
  // universal time, yet the deletion test counts it as 1 January.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  SystemTimeToFileTime(&utc, &time);
  // The time is set after the bytes are written, because a later write would move it to the
  // present.
  SetFileTime(h, nullptr, nullptr, &time);
  CloseHandle(h);
}

// Splits at CR LF pairs alone, so a lone line feed stays inside its line. Text after the last pair
// is kept and marked, which makes an unfinished line differ from a finished one: "a\r\n\r\nb"
// gives "a", "" and "b<no CR LF>". Text that ends in CR LF adds no extra empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + "<no CR LF>");
  return lines;
}

// The header lines of Install.LOG up to its empty line, the install date
// checked for its form and replaced by "<date>".
std::vector<std::string> Header(const std::vector<std::string>& lines) {
  std::vector<std::string> header;
  for (const std::string& line : lines) {
    // The label is 14 characters long with its space. A shorter line is compared as far as it goes
    // and does not match.
    if (line.compare(0, 14, "Install date: ") == 0) {
      // Accepts a form like "4-Mar-2021 5:06:07a". The placeholder is added even when the form is
      // wrong, so a bad date is reported here and does not also upset the comparison of the whole
      // header.
      EXPECT_TRUE(std::regex_match(line.substr(14), std::regex("\\d{1,2}-[A-Z][a-z]{2}-\\d{2,4} \\d{1,2}:\\d{2}:\\d{2}[ap]")))
          << line;
      header.push_back("Install date: <date>");
    } else {
      header.push_back(line);
    }
    // The empty line has been added by now, so the size of the result is the index of the first
    // body line. If there is no empty line, all the lines come back.
    if (line.empty()) break;
  }
  return header;
}

// Both installers are built once for the suite, and the tests run them into folders of their own
// below the shared root. That is why the paths are static. The registry is shared as well, so the
// products are forgotten both before a silent run and after each test.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The root comes first, as the other two paths are made from it and psbuild writes its output
    // there.
    root_ = new std::wstring(TempRoot());
    hello_ = new std::wstring(*root_ + L"\\hello-setup.exe");
    project_ = new std::wstring(*root_ + L"\\install-test.exe");
    ASSERT_EQ(BuildInstaller(PS_HELLO_PROJECT, *hello_), 0);
    ASSERT_EQ(BuildInstaller(PS_INSTALL_PROJECT, *project_), 0);
  }
  // Installers, projects and installed files all lie below the root, so the tests remove none of
  // their files themselves.
  static void TearDownTestSuite() { RemoveTree(*root_); }
  void TearDown() override {
    for (const wchar_t* product : kProducts) ForgetInstalledProduct(product);
  }

  // A fresh folder below the suite's, not yet created.
  std::wstring Target(const std::wstring& name) { return *root_ + L"\\" + name; }

  static std::wstring* root_;
  static std::wstring* hello_;
  static std::wstring* project_;
};

std::wstring* InstallTest::root_;
std::wstring* InstallTest::hello_;
std::wstring* InstallTest::project_;

const char kSystemHeader[] = "Operating system: ";

// A text value of the product's uninstall entry (32-bit view); empty when missing.
std::wstring UninstallValue(const wchar_t* product, const wchar_t* name) {
  std::wstring path = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product;
  HKEY key;
  // Naming the 32-bit view makes a 64-bit test program read the same key as a 32-bit one.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[1024] = {};
  // The size offered is one character less than the zeroed buffer, 2046 of 2048 bytes, so the text
  // is terminated even if the stored value is not.
  DWORD size = sizeof text - sizeof(wchar_t), type = 0;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  // A value of another type, REG_EXPAND_SZ for instance, counts as missing, and so does one too
  // long for the buffer, for which the query fails.
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(text) : L"";
}

TEST_F(InstallTest, SampleProductInstallsSilentlyWithItsLog) {
  const std::wstring dir = Target(L"hello");
  ASSERT_EQ(RunSilently(*hello_, dir), 1);

  const std::wstring sources = WinePath(PS_HELLO_FILES);
  for (const wchar_t* name : {L"bin\\hello.cmd", L"docs\\changes.txt", L"docs\\guide.txt"}) {
    SCOPED_TRACE(ToUtf8(name));
    const FileState installed = StateOf(dir + L"\\" + name);
    ASSERT_TRUE(installed.exists);
    EXPECT_EQ(LoadBytes(dir + L"\\" + name), LoadBytes(sources + L"\\" + name));
    // The expected date is read from the source file at run time, so the test does not depend on
    // the dates a checkout gives these files.
    EXPECT_EQ(Stamp(installed.lastWrite), Stamp(StateOf(sources + L"\\" + name).lastWrite));
    EXPECT_EQ(installed.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
  }

  const std::string log = LoadBytes(dir + L"\\uninstall\\Install.LOG");
  // The system line is made from the machine the test runs on. The empty string at the end is the
  // line at which Header stops, so the lines about single files are not compared here.
  const std::vector<std::string> expected = {
      "Installation log for: Hello",
      "Install date: <date>",
      "Install type: New",
      "Install location: " + Ansi(dir),
      "Installer version: 28.0.3",
      "Product version: 1.0.0",
      std::string(kSystemHeader) + OsName(CurrentOs(), kOsNameFull).Text(),
      "",
  };
  EXPECT_EQ(Header(Lines(log)), expected) << log;
  const std::string tail = "\r\n\r\nInstallation complete\r\n";
  // The size is compared first because the subtraction would wrap around for a log shorter than
  // the tail. The match demands an empty line before the last one and nothing after it.
  EXPECT_TRUE(log.size() > tail.size() && log.compare(log.size() - tail.size(), tail.size(), tail) == 0) << log;

  // The uninstall record: the uninstaller, its entry and Uninstall.DAT.
  const std::wstring uninstaller = dir + L"\\uninstall\\uninstall.exe";
  EXPECT_TRUE(StateOf(uninstaller).exists);
  EXPECT_EQ(UninstallValue(L"Hello", L"UninstallString"), L"\"" + uninstaller + L"\" /u:\"Hello\"");
  EXPECT_EQ(UninstallValue(L"Hello", L"QuietUninstallString"), L"\"" + uninstaller + L"\" /a /u:\"Hello\"");
  EXPECT_EQ(UninstallValue(L"Hello", L"InstallLocation"), dir);
  EXPECT_EQ(UninstallValue(L"Hello", L"DisplayVersion"), L"1.0.0");
  const std::string record = LoadBytes(dir + L"\\uninstall\\Uninstall.DAT");
  // The CR LF belongs to the search text, so the path has to reach the end of its line; a longer
  // name that merely begins with hello.cmd would not match.
  EXPECT_NE(record.find(Ansi(dir) + "\\bin\\hello.cmd\r\n"), std::string::npos) << record;
  EXPECT_NE(record.find("\r\n[Strings]\r\n~10\r\n"), std::string::npos) << record;
  EXPECT_NE(record.find("\r\n~999\r\n"), std::string::npos) << record;
}

// What the README's "Your first installer" does: psbuild new, build, and a
// silent installation into a folder with a space in its name. Success shows
// in Install.LOG, as the exit code is 1 either way.
TEST_F(InstallTest, NewProjectInstallsIntoAFolderWithASpace) {
  // The folder is not created here: psbuild new gets just the path, and project.toml and
  // files\readme.txt are then expected in it.
  const std::wstring project = *root_ + L"\\first";
  const std::wstring psbuild = L"\"" + WinePath(PS_PSBUILD_EXE) + L"\"";
  ASSERT_EQ(RunToEnd(psbuild + L" new \"" + project + L"\""), 0);
  const std::wstring setup = *root_ + L"\\first-setup.exe";
  // The command is spelt out because BuildInstaller sends its project through WinePath, and this
  // path is a Windows one already.
  ASSERT_EQ(RunToEnd(psbuild + L" build -q \"" + project + L"\\project.toml\" -o \"" + setup + L"\" --engine \"" +
                     EnginePath() + L"\""),
            0);
  const std::wstring dir = Target(L"My Tool Folder");
  ASSERT_EQ(RunSilently(setup, dir), 1);
  EXPECT_EQ(LoadBytes(dir + L"\\readme.txt"), LoadBytes(project + L"\\files\\readme.txt"));
  const std::string log = LoadBytes(dir + L"\\Install.LOG");
  // The CR LF after the path shows that the folder was taken whole and not cut at the first space,
  // as "...\My" would be.
  EXPECT_NE(log.find("Install location: " + Ansi(dir) + "\r\n"), std::string::npos) << log;
  const std::string tail = "\r\n\r\nInstallation complete\r\n";
  EXPECT_TRUE(log.size() > tail.size() && log.compare(log.size() - tail.size(), tail.size(), tail) == 0) << log;
}

TEST_F(InstallTest, FilesKeepTheirDatesAttributesAndLogLines) {
  const std::wstring dir = Target(L"files");
  ASSERT_EQ(RunSilently(*project_, dir), 1);

  const std::wstring sources = WinePath(PS_INSTALL_PROJECT_DIR) + L"\\data";
  // Dates and attributes are fixed values here, not read from the source files. The two names
  // differ for nested.bin, which lies directly in the data folder but is installed two levels
  // down. The stamps are universal time, like those StateOf gives.
  struct Case {
    const wchar_t* installed;
    const wchar_t* source;
    const char* stamp;
    DWORD attributes;
  } cases[] = {
      {L"plain.txt", L"plain.txt", "2021-03-04 05:06:07", FILE_ATTRIBUTE_READONLY},
      {L"sub\\deeper\\nested.bin", L"nested.bin", "2019-12-31 23:59:58", FILE_ATTRIBUTE_HIDDEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.installed));
    const FileState s = StateOf(dir + L"\\" + c.installed);
    ASSERT_TRUE(s.exists);
    EXPECT_EQ(LoadBytes(dir + L"\\" + c.installed), LoadBytes(sources + L"\\" + c.source));
    EXPECT_EQ(Stamp(s.lastWrite), c.stamp);
    // Wine reports every plain file with the archive bit, so that one is not compared.
    EXPECT_EQ(s.attributes & 0x1107u, c.attributes & 0x1107u);
  }

  const std::vector<std::string> lines = Lines(LoadBytes(dir + L"\\uninstall\\Install.LOG"));
  const std::vector<std::string> header = Header(lines);
  // The body needs four lines. With an empty log both sizes are 0, the check 0 >= 4 fails, and the
  // test stops before header[2] is read.
  ASSERT_GE(lines.size(), header.size() + 4);
  EXPECT_EQ(header[2], "Install type: New");
  EXPECT_EQ(header[5], "Product version: 2.5");
  const std::vector<std::string> body(lines.begin() + header.size(), lines.end());
  // The left side is the bare file name, even for nested.bin, and the right side the full target.
  // The same project also has conditional deletions, but a fresh folder holds nothing for them, so
  // no "Deleted file:" line may appear.
  const std::vector<std::string> expectedBody = {
      "plain.txt >>> " + Ansi(dir) + "\\plain.txt",
      "nested.bin >>> " + Ansi(dir) + "\\sub\\deeper\\nested.bin",
      "",
      "Installation complete",
  };
  EXPECT_EQ(body, expectedBody);
}

TEST_F(InstallTest, NonAsciiFolders) {
  // One name the ANSI code page spells, one that only the bar form (UTF-8
  // after "|") carries through the 8-bit command line.
  struct Case {
    std::wstring folder;
    std::wstring argument;
  } cases[] = {
      {Target(L"Pr\u00fcfung \u00e9t\u00e9"), Target(L"Pr\u00fcfung \u00e9t\u00e9")},
      {Target(L"\u03a9\u03b1 \u0416"), L""},
  };
  // The bar form's UTF-8 bytes, each as the ANSI character Windows turns
  // back into that byte.
  std::string utf8 = "|" + ToUtf8(cases[1].folder);
  // One character per byte is the upper limit for the decoded text, and the next line trims it to
  // the real count. With code page 1252, the bytes CE A9 of U+03A9 become the characters U+00CE
  // and U+00A9, which turn back into CE A9 on the 8-bit command line.
  std::wstring bar(utf8.size(), L'\0');
  bar.resize(MultiByteToWideChar(CP_ACP, 0, utf8.data(), int(utf8.size()), &bar[0], int(bar.size())));
  cases[1].argument = bar;
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.folder));
    // The argument is what the installer gets, but the checks below look in folder. They pass only
    // if the installer arrived at the real name.
    ASSERT_EQ(RunSilently(*project_, c.argument), 1);
    EXPECT_EQ(LoadBytes(c.folder + L"\\plain.txt"), "Plain text, installed read-only.\r\n");
    EXPECT_TRUE(StateOf(c.folder + L"\\sub\\deeper\\nested.bin").exists);
    const std::vector<std::string> lines = Lines(LoadBytes(c.folder + L"\\uninstall\\Install.LOG"));
    ASSERT_GE(lines.size(), 4u);
    // Just the label is checked for both cases, since the ANSI code page may not be able to spell
    // the second folder.
    EXPECT_EQ(lines[3].substr(0, 18), "Install location: ");
  }
  // The ANSI name is logged as it is spelt.
  const std::vector<std::string> ansi = Lines(LoadBytes(cases[0].folder + L"\\uninstall\\Install.LOG"));
  EXPECT_EQ(ansi[3], "Install location: " + Ansi(cases[0].folder));
}

TEST_F(InstallTest, ConditionalDeletionsByDateAndSize) {
  const std::wstring dir = Target(L"deletions");
  // The empty entry comes first because CreateDirectoryW makes one level at a time and the
  // subfolders need their parent.
  for (const wchar_t* sub : {L"", L"\\sizes", L"\\dates", L"\\later"}) CreateDirectoryW((dir + sub).c_str(), nullptr);
  // Several rows stand just on either side of a limit: 1024 and 1023 bytes, or 10:00:00 and
  // 10:00:01. The times are local, as PutFile takes them, and deleted is the expected outcome.
  struct Case {
    const wchar_t* name;
    size_t size;
    int year, month, day, hour, minute, second;
    bool deleted;
  } cases[] = {
      {L"sizes\\exact.big", 1024, 2023, 1, 1, 12, 0, 0, true},  // size-is 1024
      {L"sizes\\short.big", 1023, 2023, 1, 1, 12, 0, 0, false},
      {L"sizes\\empty.any", 0, 2023, 1, 1, 12, 0, 0, true},  // size-at-least 0: every file
      {L"sizes\\full.any", 5000, 2023, 1, 1, 12, 0, 0, true},
      {L"dates\\old.log", 10, 2019, 6, 1, 12, 0, 0, true},  // date-until 2020-01-01
      {L"dates\\same-day.log", 10, 2020, 1, 1, 23, 30, 0, true},  // dates alone compare
      {L"dates\\young.log", 10, 2020, 1, 2, 0, 30, 0, false},
      {L"dates\\exact.stamp", 10, 2021, 7, 4, 10, 0, 0, true},  // date-is with a time
      {L"dates\\second-later.stamp", 10, 2021, 7, 4, 10, 0, 1, false},
      {L"dates\\before.new", 10, 2021, 12, 31, 12, 0, 0, false},  // date-from 2022-01-01
      {L"dates\\after.new", 10, 2022, 1, 1, 8, 0, 0, true},
      {L"later\\kept.dat", 10, 2023, 1, 1, 12, 0, 0, false},  // only when uninstalling
  };
  // The files must be there before the installer runs, as it deletes while installing.
  for (const Case& c : cases)
    PutFile(dir + L"\\" + c.name, c.size, c.year, c.month, c.day, c.hour, c.minute, c.second);

  ASSERT_EQ(RunSilently(*project_, dir), 1);

  std::vector<std::string> expectedLog;
  for (const Case& c : cases) {
    // Files that should stay are checked too, so a condition that matches too much fails as well.
    EXPECT_EQ(StateOf(dir + L"\\" + c.name).exists, !c.deleted) << ToUtf8(c.name);
    if (c.deleted) expectedLog.push_back("Deleted file: " + Ansi(dir) + "\\" + Ansi(c.name));
  }
  const std::vector<std::string> lines = Lines(LoadBytes(dir + L"\\uninstall\\Install.LOG"));
  std::vector<std::string> deletedLines;
  for (const std::string& line : lines)
    if (line.compare(0, 14, "Deleted file: ") == 0) deletedLines.push_back(line);
  // Records run in package order; files within a record in listing order.
  std::sort(deletedLines.begin(), deletedLines.end());
  std::sort(expectedLog.begin(), expectedLog.end());
  EXPECT_EQ(deletedLines, expectedLog);
}

}  // namespace
