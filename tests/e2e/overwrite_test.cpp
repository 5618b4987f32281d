// The overwrite rules and the version and date checks of the file kinds, end
// to end under Wine: for each case psbuild.exe makes an installer of one file
// from a project written here, the test puts the existing file in place, and
// the silent installation's result is read back: the target's bytes and date
// and what Install.LOG says about it.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

// Turns each char into one wide character, which is right for ASCII alone; the fixture names it
// gets are ASCII.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The fixture DLLs land beside the test programs.
std::wstring Fixture(const char* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir(self);
  // The + 1 keeps the backslash, so "C:\t\e2e.exe" gives "C:\t\" and the name follows directly.
  return dir.substr(0, dir.find_last_of(L'\\') + 1) + Widen(name);
}

const char k10[] = "versioned_1_0.dll";  // FileVersion "1, 0, 0, 0"
const char k20[] = "versioned_2_0.dll";  // FileVersion "2.0"
const char kNone[] = "versioned_none.dll";

// Which fixture's bytes the file holds.
std::string Holding(const std::wstring& path) {
  // The whole content is compared, so a file written in part comes out as "other bytes". The
  // answer is one of the names used in the case table and can be compared with packaged or
  // existing directly. This works as long as the three fixtures differ in their bytes.
  const std::string bytes = LoadBytes(path);
  for (const char* name : {k10, k20, kNone})
    if (bytes == LoadBytes(Fixture(name))) return name;
  return "other bytes";
}

// Text without a final CR LF gets a mark on its last line, so a log that breaks off after
// "Installation complete" does not equal the expected one. An empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + "<no CR LF>");
  return lines;
}

// Universal time, as the package and the file system keep it.
struct Stamp {
  WORD year, month, day, hour, minute, second;
  // The Z marks universal time, so kOld becomes 2020-01-02T03:04:05Z and no time zone shifts it.
  std::string Toml() const {
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
    return text;
  }
  // The 0 after the month is the day of the week, which the conversion ignores. For kNoDate the
  // conversion fails, as there is no month 0, and the zero time is returned; RunCase therefore
  // asks IsNoDate before it converts a packaged date.
  FILETIME FileTime() const {
    SYSTEMTIME st = {year, month, 0, day, hour, minute, second, 0};
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
  }
};
const Stamp kOld = {2020, 1, 2, 3, 4, 5};  // logged as 2020/1/02 3:04:05
const Stamp kNew = {2022, 6, 7, 8, 9, 10};  // logged as 2022/6/07 8:09:10
const Stamp kNoDate = {0, 0, 0, 0, 0, 0};

bool IsNoDate(const Stamp& s) { return s.year == 0; }

// Joins the two 32-bit halves into one number of 100-nanosecond units, so that times can be added
// to and ordered.
ULONGLONG Ticks(const FILETIME& ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// Parts of a second are dropped, so dates are compared to the whole second.
std::string Text(const FILETIME& ft) {
  SYSTEMTIME t = {};
  FileTimeToSystemTime(&ft, &t);
  char text[32];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return text;
}

// On failure time is left as it was, which is why the caller sets it to zero beforehand.
bool LastWrite(const std::wstring& path, FILETIME& time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  time = data.ftLastWriteTime;
  return true;
}

// One row describes one complete build and installation. existingDate has no effect when existing
// is nullptr, and replaced is also true when the file is installed where there was none.
struct Case {
  const char* what;
  const char* kind;        // psbuild's names
  const char* overwrite;
  const char* packaged;    // fixture DLL in the package
  Stamp packagedDate;
  const char* existing;    // fixture DLL already at the target; nullptr for none
  Stamp existingDate;
  bool replaced;           // the target holds the packaged bytes afterwards
  // Install.LOG's lines between its header and its end; "@" stands for the
  // target path.
  std::vector<std::string> log;
};

// The name on the left is the one the project gives the file, not payload.dll, under which it was
// packed.
const char kWritten[] = "target.dll >>> @";

const Case kCases[] = {
    {"never installs, even a newer version over an old file", "versioned", "never", k20, kNew, k10, kOld, false,
     {}},
    {"only over an existing file: there is none", "versioned", "only-if-exists", k20, kNew, nullptr, kOld, false,
     {"@ was not installed because it does not already exist."}},
    {"only over an existing file: then version and date decide", "com-server", "only-if-exists", k20, kNew, k10,
     kOld, true,
     {"@ needs replacement because its version (2.0) is newer than 1.0.0.0 and its date (2022/6/07 8:09:10) is "
      "newer than 2020/1/02 3:04:05",
      kWritten}},
    {"only when missing: it exists", "versioned", "only-if-missing", k20, kNew, k10, kOld, false,
     {"@ was not installed because it already exists."}},
    {"only when missing: it is, so no check", "system", "only-if-missing", k10, kOld, nullptr, kOld, true,
     {kWritten}},
    {"unless the existing file is newer: it is", "shared", "unless-existing-newer", kNone, kOld, k10, kNew, false,
     {"@ was not installed because the existing file is newer."}},
    {"unless the existing file is newer: same date, then up to date", "shared", "unless-existing-newer", kNone, kOld,
     k10, kOld, false,
     {"@ is up to date."}},
    {"unless the existing file is newer: older, but its version is newer", "type-library", "unless-existing-newer",
     k10, kNew, k20, kOld, false,
     {"@ was not installed because its version (1.0.0.0) is not newer than 2.0"}},
    {"shared: older date, replaced whatever the versions", "shared", "default", k10, kNew, k20, kOld, true,
     {"@ is out of date and will be replaced.", kWritten}},
    {"shared without a date: always replaced", "shared", "default", kNone, kNoDate, k10, kNew, true,
     {"@ is out of date and will be replaced.", kWritten}},
    {"font: existing newer, up to date", "font", "default", kNone, kOld, k10, kNew, false, {"@ is up to date."}},
    {"versioned: same version, not newer", "versioned", "default", k20, kNew, k20, kOld, false,
     {"@ was not installed because its version (2.0) is not newer than 2.0"}},
    {"COM server: newer version but older date", "com-server", "default", k20, kOld, k10, kNew, false,
     {"@ was not installed because its date (2020/1/02 3:04:05) is not newer than 2022/6/07 8:09:10."}},
    {"versioned: newer version, same date", "versioned", "default", k20, kOld, k10, kOld, false,
     {"@ was not installed because its date (2020/1/02 3:04:05) is not newer than 2020/1/02 3:04:05."}},
    {"system: the package has no version, the date decides", "system", "default", kNone, kNew, k10, kOld, true,
     {"@ needs replacement because its date (2022/6/07 8:09:10) is newer than 2020/1/02 3:04:05", kWritten}},
    {"type library: the existing file has no version, the date decides", "type-library", "default", k20, kNew, kNone,
     kOld, true,
     {"@ needs replacement because its date (2022/6/07 8:09:10) is newer than 2020/1/02 3:04:05", kWritten}},
};

std::wstring TempRoot() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring root = std::wstring(dir) + L"ps-e2e-overwrite-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

// Binary mode keeps the line ends as they are in text. The stream closes on return, so psbuild
// finds the complete file.
void WriteText(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
}

// The source is payload.dll whichever fixture was copied there, so the rows change just kind,
// overwrite and date. A date is written bare, as TOML's own date type, but "none" is a quoted
// string. Backslashes are escaped twice, for C++ and for TOML: four here end up as one in the
// path.
std::string Project(const Case& c) {
  return std::string(
             "[product]\n"
             "name = \"Overwrite Test\"\n"
             "publisher = \"Parnassel Tests\"\n"
             "version = \"1.0\"\n"
             "install_dir = \"Parnassel Tests\\\\Overwrite Test\"\n"
             "uninstall_subdir = \"uninstall\"\n"
             "uninstaller_name = \"uninstall.exe\"\n"
             "flags = [\"uninstaller\", \"always-write-log\", \"detailed-log\"]\n"
             "\n"
             "[[files]]\n"
             "source = \"payload.dll\"\n"
             "name = \"target.dll\"\n"
             // The kinds of the system and shared folders come here too.
             "destination = \"%InstallDir%\\\\\"\n") +
         "kind = \"" + c.kind + "\"\n" + "overwrite = \"" + c.overwrite + "\"\n" +
         "date = " + (IsNoDate(c.packagedDate) ? std::string("\"none\"") : c.packagedDate.Toml()) + "\n";
}

class OverwriteTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = TempRoot(); }
  void TearDown() override { RemoveTree(root_); }

  // An ASSERT that fails returns from this method alone, so the loop in the test goes on with the
  // next case.
  void RunCase(const Case& c, const std::wstring& folder) {
    const std::wstring build = folder + L"\\build";
    const std::wstring dir = folder + L"\\installed";
    const std::wstring target = dir + L"\\target.dll";
    // The parent comes first, and the folder must be new, so nothing from another case can be
    // taken for a result.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(build.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(Fixture(c.packaged).c_str(), (build + L"\\payload.dll").c_str(), FALSE));
    WriteText(build + L"\\project.toml", Project(c));
    const std::wstring installer = build + L"\\setup.exe";
    ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + build + L"\\project.toml\" -o \"" +
                       installer + L"\" --engine \"" + EnginePath() + L"\""),
              0);

    if (c.existing) {
      ASSERT_TRUE(CopyFileW(Fixture(c.existing).c_str(), target.c_str(), FALSE));
      // CopyFileW carries over the fixture's own last-write time, so the case's date is set after
      // the copy. The right to write attributes is enough for SetFileTime, and the content stays
      // untouched.
      HANDLE h = CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      const FILETIME t = c.existingDate.FileTime();
      EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
      CloseHandle(h);
    }
    // Taken just before the installer starts, as the lower limit for a file packed without a date.
    // The comparison below allows 20000000 units of 100 nanoseconds, which is 2 seconds.
    FILETIME started;
    GetSystemTimeAsFileTime(&started);
    // The cases all install the same product, so a record of an earlier one must not turn this
    // into a repeated installation. It is forgotten again after the run to leave the machine
    // without it.
    ForgetInstalledProduct(L"Overwrite Test");
    ASSERT_EQ(RunToEnd(L"\"" + installer + L"\" /a /d:\"" + dir + L"\""), 1);
    ForgetInstalledProduct(L"Overwrite Test");

    FILETIME after = {};
    const bool present = LastWrite(target, after);
    // Nothing was there and nothing may be written. In the other branch, existing is therefore not
    // null whenever replaced is false.
    if (!c.existing && !c.replaced) {
      EXPECT_FALSE(present);
    } else {
      ASSERT_TRUE(present);
      EXPECT_EQ(Holding(target), c.replaced ? c.packaged : c.existing);
      if (!c.replaced) {
        // A file that was not replaced must keep its old date as well as its bytes.
        EXPECT_EQ(Text(after), Text(c.existingDate.FileTime()));
      } else if (!IsNoDate(c.packagedDate)) {
        EXPECT_EQ(Text(after), Text(c.packagedDate.FileTime()));
      } else {
        // Without a date the file keeps the time of its writing.
        EXPECT_GE(Ticks(after) + 20000000, Ticks(started)) << Text(after);
      }
    }

    const std::vector<std::string> lines = Lines(LoadBytes(dir + L"\\uninstall\\Install.LOG"));
    std::vector<std::string> body;
    // Collects what follows the first empty line. The flag is tested before it is set, so the
    // empty line that ends the header is left out, while the later one before "Installation
    // complete" is kept.
    for (size_t i = 0, blank = 0; i < lines.size(); i++) {
      if (blank) body.push_back(lines[i]);
      if (!blank && lines[i].empty()) blank = 1;
    }
    std::vector<std::string> expected;
    // Each line is copied because the path is put into it; the table itself stays as it is.
    // Replacing the first "@" is enough, as no line in the table has two.
    for (std::string line : c.log) {
      const size_t at = line.find('@');
      if (at != std::string::npos) line.replace(at, 1, Ansi(target));
      expected.push_back(line);
    }
    // Servers and type libraries are registered whether or not the file was
    // written; the fixture DLLs are neither.
    if (std::string(c.kind) == "com-server")
      expected.push_back("Registering COM File \"" + Ansi(target) + "\"...GetProcAddress(\"DllRegisterServer\") Failed");
    if (std::string(c.kind) == "type-library") {
      // Added before the search below, which uses it as the landmark: the line right after it in
      // the log is taken out, since the test does not fix its wording.
      expected.push_back("Registering Type Library \"" + Ansi(target) + "\"...FAILED");
      // The system's own text for the result follows on a line of its own.
      for (size_t i = 0; i + 1 < body.size(); i++)
        if (body[i] == expected.back()) body.erase(body.begin() + long(i) + 1);
    }
    expected.push_back("");
    expected.push_back("Installation complete");
    // The lists are compared whole and in order, so a surplus line in the log fails just as a
    // missing one does.
    EXPECT_EQ(body, expected);
  }

  std::wstring root_;
};

TEST_F(OverwriteTest, RulesVersionsAndDatesOverAnExistingTarget) {
  // Numbers the folders case1, case2 and so on, because RunCase insists on creating its folder
  // itself.
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RunCase(c, root_ + L"\\case" + std::to_wstring(++n));
  }
}

}  // namespace
