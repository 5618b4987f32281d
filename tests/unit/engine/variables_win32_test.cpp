// The variables over the running Windows: the system's own answers, its
// environment expansion, and a folder outside the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/setup_state.h"
#include "engine/variables.h"
#include "platform/folder_source.h"
#include "platform/os_version.h"
#include "platform/shell_folders.h"

namespace {

String W(const char16_t* text) { return String::FromW(text); }
// Copies by length rather than up to a terminator, so a stray zero inside a result would show in a
// comparison instead of cutting the text short.
std::string Std(const String& s) { return std::string(s.Text(), size_t(s.Length())); }
std::u16string StdW(const String& s) { return std::u16string(s.TextW(), size_t(s.LengthW())); }
// On Windows wchar_t is 16 bits wide like the units of TextW, so the pointer is only recast for
// the system calls and nothing is converted.
const wchar_t* Sys(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

struct RealEngine {
  SetupState state;
  // Must stay declared after state: members are built in declaration order and this one is handed
  // state. The tests fill in state after construction and expect the new answers, so a value must
  // not be fixed when the engine is built.
  SetupVariableValues values{state, SystemFolderSource(), SystemVariableSystem()};
  std::string Value(Variable v) { return Std(values.Value(v)); }
  std::u16string ValueW(Variable v) { return StdW(values.ValueW(v)); }
};

bool IsFolderW(const String& path) {
  DWORD a = GetFileAttributesW(Sys(path));
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SystemVariables, AnswersMatchTheSystem) {
  RealEngine e;
  char buffer[MAX_PATH * 4];
  wchar_t wide[MAX_PATH * 4];

  GetTempPathW(MAX_PATH, wide);
  std::u16string temp(reinterpret_cast<const char16_t*>(wide));
  ASSERT_EQ(temp.back(), u'\\');
  // The system's answer ends in a backslash, as just asserted, while the variable's value has
  // none.
  temp.pop_back();
  EXPECT_EQ(e.ValueW(Variable::kTemp), temp);
  EXPECT_TRUE(IsFolderW(e.values.ValueW(Variable::kTemp)));
  // The 8-bit form is checked by what it opens and not by its spelling, because a wide path need
  // not survive the ANSI code page unchanged.
  std::string tempA = e.Value(Variable::kTemp);
  ASSERT_FALSE(tempA.empty());
  EXPECT_NE(tempA.back(), '\\');
  DWORD attributes = GetFileAttributesA(tempA.c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));

  GetWindowsDirectoryA(buffer, sizeof buffer);
  EXPECT_EQ(e.Value(Variable::kWinDir), buffer);
  GetSystemDirectoryA(buffer, sizeof buffer);
  EXPECT_EQ(e.Value(Variable::kSystemDir), buffer);
  GetSystemDirectoryW(wide, MAX_PATH);
  EXPECT_EQ(e.ValueW(Variable::kSystemDir), reinterpret_cast<const char16_t*>(wide));

  GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string self = buffer;
  EXPECT_EQ(e.Value(Variable::kInstallerFilepath), self);
  // The folder comes without a closing backslash, so folder, separator and file name must add up
  // to exactly the module's path.
  EXPECT_EQ(e.Value(Variable::kInstallerDir) + "\\" + e.Value(Variable::kInstallerFilename), self);
  // Ties the test to the name of its executable: renaming the build target means changing this
  // line and the wide check below.
  EXPECT_EQ(e.Value(Variable::kInstallerFilename), "engine_variables_win32_test.exe");
  // The installer's drive is a bare upper-case letter, whereas the boot drive below carries its
  // colon.
  EXPECT_EQ(e.Value(Variable::kInstallerDrive), std::string(1, char(toupper(self[0]))));
  EXPECT_EQ(e.ValueW(Variable::kInstallerFilename), u"engine_variables_win32_test.exe");

  std::string boot = e.Value(Variable::kBootDrive);
  ASSERT_EQ(boot.size(), 2u);
  EXPECT_TRUE(boot[0] >= 'A' && boot[0] <= 'Z' && boot[1] == ':') << boot;
  EXPECT_EQ(e.Value(Variable::kBits), OsBitsText(CurrentOs()));

  // Folder rows answer in both forms; ASCII folders read alike in both.
  for (Variable v : {Variable::kDesktopDir, Variable::kProgramsDir, Variable::kAppDataDir, Variable::kFontDir,
                     Variable::kStartMenuDir, Variable::kCommonDir, Variable::kInetpub}) {
    String wideValue = e.values.ValueW(v);
    EXPECT_FALSE(wideValue.IsEmpty()) << VariableRowOf(v).name;
    EXPECT_EQ(e.Value(v), Std(FolderTextFromWide(wideValue))) << VariableRowOf(v).name;
  }
}

// Sets a variable of this process for one scope and puts the former state back at the end. Only
// the pointer to the name is kept, so the name must outlive the object; the literals used here do.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    DWORD n = GetEnvironmentVariableW(name, old_, 1024);
    // The call returns 0 for a missing variable and the needed size when the value does not fit,
    // so only 1 to 1023 means that old_ holds a value to restore.
    had_ = n > 0 && n < 1024;
    SetEnvironmentVariableW(name, value);
  }
  // A null value deletes the variable, which undoes the constructor where there was nothing to
  // restore.
  ~EnvironmentVariable() { SetEnvironmentVariableW(name_, had_ ? old_ : nullptr); }

 private:
  const wchar_t* name_;
  wchar_t old_[1024];
  bool had_;
};

TEST(SystemVariables, EnvironmentIsExpandedAfterTheTable) {
  EnvironmentVariable plain(L"PS_VARIABLES_TEST", L"from-env");
  EnvironmentVariable greek(L"PS_VARIABLES_GREEK", L"\x03A9\x03BC\x03AD\x03B3\x03B1");
  // A decoy: if the environment were asked before the table, %WinDir% would come out as this path.
  EnvironmentVariable windir(L"WINDIR", L"Q:\\not-the-row");
  RealEngine e;
  // The product name is itself an environment reference. The table inserts it and the later
  // environment step turns it into "from-env", which proves the order; the lower case works
  // because Windows ignores case in these names.
  e.state.productName = "%ps_variables_test%";
  e.state.productNameWide = W(u"%PS_VARIABLES_GREEK%");
  std::string winDir = e.Value(Variable::kWinDir);

  String text("%ProductName%\\%WinDir%\\%PS_UNDEFINED_NAME%");
  EXPECT_TRUE(ExpandVariables(text, e.values));
  // A name that neither the table nor the environment knows stays as written, percent signs
  // included.
  EXPECT_EQ(Std(text), "from-env\\" + winDir + "\\%PS_UNDEFINED_NAME%");

  String wide = W(u"%ProductName%|%windir%");
  ExpandVariablesW(wide, e.values);
  EXPECT_EQ(StdW(wide), u"\u03A9\u03BC\u03AD\u03B3\u03B1|" + e.ValueW(Variable::kWinDir));

  // A result beyond the system's buffer leaves the table's result in place,
  // whether the text grows past it or was too long to begin with.
  EnvironmentVariable longValue(L"PS_VARIABLES_LONG", std::wstring(100, L'v').c_str());
  for (size_t filler : {31900u, 40000u}) {
    std::string tail = "%PS_VARIABLES_LONG%" + std::string(filler, 'x');
    text = String(("%Temp%" + tail).c_str());
    // False does not mean that the text is untouched: %Temp% has been replaced, only the
    // environment step was given up.
    EXPECT_FALSE(ExpandVariables(text, e.values)) << filler;
    EXPECT_EQ(Std(text), e.Value(Variable::kTemp) + tail) << filler;
    std::u16string tailW(tail.begin(), tail.end());
    wide = W((u"%Temp%" + tailW).c_str());
    ExpandVariablesW(wide, e.values);
    EXPECT_EQ(StdW(wide), e.ValueW(Variable::kTemp) + tailW) << filler;
  }
  // Just inside the buffer it still expands.
  std::string fits = "%PS_VARIABLES_LONG%" + std::string(kEnvironmentLimit - 102, 'x');
  text = String(fits.c_str());
  EXPECT_TRUE(ExpandVariables(text, e.values));
  EXPECT_EQ(text.Length(), kEnvironmentLimit - 2);
}

TEST(SystemVariables, InstallFolderOutsideTheCodePage) {
  RealEngine e;
  String base = e.values.ValueW(Variable::kTemp);
  e.state.installDirWide = base;
  // Cyrillic letters beside a Greek omega, a mix that the usual single-byte Windows code pages
  // cannot hold.
  e.state.installDirWide.AppendW(u"\\\u0423\u0441\u0442\u0430\u043D\u043E\u0432\u043A\u0430 \u03A9");
  // The narrow expansion and the wide one are compared with the same folder below, so both fields
  // have to describe it.
  e.state.installDir = FolderTextFromWide(e.state.installDirWide);
  e.state.productNameWide = W(u"Prod\u00FCkt");
  FromWide(e.state.productNameWide.TextW(), e.state.productNameWide.LengthW(), e.state.productName, -1);

  String wide = W(u"%InstallDir%\\%ProductName%");
  ExpandVariablesW(wide, e.values);
  String expected = e.state.installDirWide;
  expected.AppendW(u"\\Prod\u00FCkt");
  EXPECT_EQ(StdW(wide), StdW(expected));
  // Each call creates one level only, so the parent comes first. A folder left by an aborted run
  // is accepted.
  ASSERT_TRUE(CreateDirectoryW(Sys(e.state.installDirWide), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW(Sys(wide), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(IsFolderW(wide));
  // Inner folder first, since only an empty folder can be removed.
  RemoveDirectoryW(Sys(wide));
  RemoveDirectoryW(Sys(e.state.installDirWide));

  // The 8-bit form names the same folder, as one bar-form text, even with
  // the product name in the ANSI code page.
  ASSERT_FALSE(e.state.productName.IsEmpty()) << "ANSI code page " << GetACP();
  String text("%InstallDir%\\%ProductName%");
  EXPECT_TRUE(ExpandVariables(text, e.values));
  ASSERT_EQ(text.At(0), '|');
  String back;
  // Skips the bar and decodes the rest as UTF-8, code page 65001. The product name must have been
  // recoded on insertion, or its ANSI bytes would spoil the decoded text.
  ASSERT_TRUE(ToWide(text.Text() + 1, text.Length() - 1, back, 65001));
  EXPECT_EQ(StdW(back), StdW(expected));
}

// Without a value source the expansion reads the global gSetup, so this test fills that record
// instead of one of its own.
TEST(SystemVariables, TheEngineRecordIsTheDefault) {
  gSetup.installDir = "C:\\Prog";
  gSetup.installDirWide = W(u"C:\\Prog");
  String text("%installdir%\\bin");
  EXPECT_TRUE(ExpandVariables(text));
  EXPECT_EQ(Std(text), "C:\\Prog\\bin");
  String wide = W(u"%INSTALLDRIVE%");
  ExpandVariablesW(wide);
  // The drive is derived from the install folder: "C:\Prog" gives "C:", here with the colon.
  EXPECT_EQ(StdW(wide), u"C:");
  // Position 0 means that the batch text opens with these two lines, in this order.
  EXPECT_EQ(StdW(BatchVariableLinesW()).find(u"SET InstallDir=C:\\Prog\r\nSET InstallDrive=C:\r\n"), 0u);
  // gSetup outlives the test, so the fields are emptied again for whatever runs later in the
  // process.
  gSetup.installDir = String();
  gSetup.installDirWide = String();
}

}  // namespace
