// Variable expansion over a table of values: which rows, in which order, in
// which form, and what the environment step adds; then the engine's values
// over a table of folder answers.
#include "engine/variables.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "engine/setup_state.h"
#include "platform/folder_source.h"
#include "platform/os_version.h"

namespace {

// Reads up to the terminator, so texts with an embedded zero do not fit here.
String W(const char16_t* text) { return String::FromW(text); }
std::string Std(const String& s) { return std::string(s.Text(), size_t(s.Length())); }
std::u16string StdW(const String& s) { return std::u16string(s.TextW(), size_t(s.LengthW())); }

// Widens char by char, which is right for ASCII only; other letters have to be written as UTF-16
// literals.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Values by row; the environment knows a few names (case-insensitively, as
// Windows does) and can be made to fail.
class TableValues : public VariableValues {
 public:
  // The 8-bit and UTF-16 values are separate tables, so a test can tell which of the two an
  // expansion has read. A row without an entry gives an empty text.
  std::map<Variable, std::string> value;
  std::map<Variable, std::u16string> valueW;
  std::map<std::string, std::string> environment;
  bool environmentFails = false;
  // One letter for each environment step, "A" for the 8-bit call and "W" for the UTF-16 one, in
  // the order they were made.
  std::vector<std::string> calls;

  String Value(Variable v) override {
    auto it = value.find(v);
    return String(it == value.end() ? "" : it->second.c_str());
  }
  String ValueW(Variable v) override {
    auto it = valueW.find(v);
    return W(it == valueW.end() ? u"" : it->second.c_str());
  }
  bool ExpandEnvironment(String& text) override {
    calls.push_back("A");
    // Fails without touching the text, so the caller's text still holds what the table rows
    // produced. The call has already been recorded by then.
    if (environmentFails) return false;
    text = String(Expand(Std(text)).c_str());
    return true;
  }
  bool ExpandEnvironmentW(String& text) override {
    calls.push_back("W");
    if (environmentFails) return false;
    // The environment table is 8-bit, so the text goes through UTF-8 and back; code page 65001
    // keeps non-ASCII letters intact.
    String utf8, wide;
    FromWide(text.TextW(), text.LengthW(), utf8, 65001);
    std::string out = Expand(Std(utf8));
    ToWide(out.c_str(), int32_t(out.size()), wide, 65001);
    text = wide;
    return true;
  }

 private:
  // Replaces %name% pairs from left to right. An inserted value is not searched again, because the
  // scan goes on behind the closing percent sign.
  std::string Expand(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
      // Without an opening sign, close becomes npos too, so a single test below covers both a
      // missing and an unpaired percent sign.
      size_t open = text.find('%', i), close = open == std::string::npos ? open : text.find('%', open + 1);
      if (close == std::string::npos) return out + text.substr(i);
      out += text.substr(i, open - i);
      std::string name = text.substr(open + 1, close - open - 1);
      const std::string* found = nullptr;
      for (auto& e : environment)
        if (strcasecmp(e.first.c_str(), name.c_str()) == 0) found = &e.second;
      if (found) {
        out += *found;
        i = close + 1;
      } else {
        // An unknown name stays, but only up to its closing sign, which may open the next name. In
        // "%a%TEMP%" the text "%a" is copied and the scan then finds %TEMP%.
        out += text.substr(open, close - open);
        i = close;
      }
    }
    return out;
  }
};

// Expands a copy of the text and returns it. The success flag is handed out only when a caller
// asks for it.
std::string Expand(TableValues& values, const char* text, bool* ok = nullptr) {
  String s(text);
  bool result = ExpandVariables(s, values);
  if (ok) *ok = result;
  return Std(s);
}

std::u16string ExpandW(TableValues& values, const char16_t* text) {
  String s = W(text);
  ExpandVariablesW(s, values);
  return StdW(s);
}

// The name in a row includes its percent signs, so it can be used directly as text to expand.
std::string NameOf(int i) { return VariableRowOf(Variable(i)).name; }

TEST(VariableTable, AlphabeticalWithEveryBatchLineOnce) {
  // Counts rows by their setLine; index 0 gathers the rows that have no line in the batch
  // preamble.
  std::vector<int> lines(kBatchVariableCount + 1, 0);
  for (int i = 0; i < kVariableCount; i++) {
    const VariableRow& row = VariableRowOf(Variable(i));
    EXPECT_EQ(StdW(W(row.nameW)), Widen(row.name)) << row.name;
    if (i > 0) {
      // Strictly less, ignoring case, so this also rules out two rows with the same name.
      EXPECT_LT(strcasecmp(NameOf(i - 1).c_str(), row.name), 0) << row.name;
    }
    // These two checks stop the test before a bad setLine could index outside the counters.
    ASSERT_GE(row.setLine, 0);
    ASSERT_LE(row.setLine, kBatchVariableCount);
    lines[size_t(row.setLine)]++;
  }
  EXPECT_EQ(lines[0], 2);  // %Temp% and %WinDir%
  for (int line = 1; line <= kBatchVariableCount; line++) EXPECT_EQ(lines[size_t(line)], 1) << line;
}

TEST(ExpandVariables, EveryRowInEitherFormAndAnyCase) {
  TableValues values;
  for (int i = 0; i < kVariableCount; i++) {
    // Each value carries its row number and the wide one an extra "w", so a mixed-up row or form
    // shows in the result. No value holds a percent sign, so none can set off another replacement.
    values.value[Variable(i)] = "<" + std::to_string(i) + ">";
    values.valueW[Variable(i)] = u"<w" + Widen(std::to_string(i)) + u">";
  }
  for (int i = 0; i < kVariableCount; i++) {
    std::string name = NameOf(i), lower = name, upper = name;
    for (char& c : lower) c = char(tolower(c));
    for (char& c : upper) c = char(toupper(c));
    // Three spellings in one text, which also shows that a row replaces each of its occurrences,
    // not just the first.
    std::string text = name + "\\" + lower + "-" + upper;
    std::string v = "<" + std::to_string(i) + ">";
    EXPECT_EQ(Expand(values, text.c_str()), v + "\\" + v + "-" + v) << name;
    std::u16string vw = u"<w" + Widen(std::to_string(i)) + u">";
    EXPECT_EQ(ExpandW(values, Widen(text).c_str()), vw + u"\\" + vw + u"-" + vw) << name;
  }
}

TEST(ExpandVariables, TableOrderDecidesWhatAValueMayName) {
  TableValues values;
  values.value[Variable::kProductName] = "%WinDir%\\x";     // a later row: replaced
  values.value[Variable::kWinDir] = "C:\\WINDOWS %Bits%";  // an earlier row: left alone
  values.value[Variable::kBits] = "64";
  values.value[Variable::kInstallDir] = "C:\\a%InstallDir%";  // not searched again for itself
  // Rows are applied once, in table order. %Bits% has had its turn before %WinDir% puts that name
  // into the text, so it stays; %ProductName% comes earlier than %WinDir%, so the name in its
  // value is still replaced.
  EXPECT_EQ(Expand(values, "%ProductName%"), "C:\\WINDOWS %Bits%\\x");
  // The value names its own row. Both occurrences are replaced, yet the copies of the name they
  // bring in stay, which also keeps the expansion from running forever.
  EXPECT_EQ(Expand(values, "%InstallDir%|%INSTALLDIR%"), "C:\\a%InstallDir%|C:\\a%InstallDir%");
  values.valueW[Variable::kProductName] = u"%windir%\\x";
  values.valueW[Variable::kWinDir] = u"C:\\WINDOWS";
  EXPECT_EQ(ExpandW(values, u"%ProductName%"), u"C:\\WINDOWS\\x");
}

TEST(ExpandVariables, EnvironmentComesAfterTheTable) {
  TableValues values;
  // TEMP is here as well as in the table with a different value, so a result shows which of the
  // two was used.
  values.environment = {{"SystemRoot", "C:\\WINDOWS"}, {"TEMP", "C:\\env-temp\\"}, {"pct", "%"}};
  values.value[Variable::kTemp] = "C:\\Temp";
  values.value[Variable::kSharedDir] = "%SystemRoot%\\Shared";  // a value may name the environment
  values.valueW[Variable::kTemp] = u"C:\\Temp";
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%Temp%\\a", "C:\\Temp\\a"},  // the row, not the environment's TEMP
      {"%SharedDir%", "C:\\WINDOWS\\Shared"},
      {"%systemroot%\\%Undefined%\\x", "C:\\WINDOWS\\%Undefined%\\x"},
      {"100% %Temp", "100% %Temp"},
      {"%%Temp%%", "%C:\\Temp%"},
      {"", ""},
  };
  for (const Case& c : cases) {
    bool ok = false;
    // In "%%Temp%%" the row replaces the inner %Temp% and leaves one percent sign on each side.
    // The environment step then finds no name between them that it knows and keeps them.
    EXPECT_EQ(Expand(values, c.text, &ok), c.expected) << c.text;
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(ExpandW(values, u"%TEMP%|%SystemRoot%"), u"C:\\Temp|C:\\WINDOWS");

  // A failed environment step keeps the table's result.
  values.environmentFails = true;
  bool ok = true;
  // ok starts as true, so the false below must come from the failed step. %Temp% is already
  // replaced by then and stays so.
  EXPECT_EQ(Expand(values, "%Temp%\\%SystemRoot%", &ok), "C:\\Temp\\%SystemRoot%");
  EXPECT_FALSE(ok);
  EXPECT_EQ(ExpandW(values, u"%Temp%\\%SystemRoot%"), u"C:\\Temp\\%SystemRoot%");
}

// 8-bit texts are ANSI (here 1252) or the bar form; one text never ends up
// holding both.
TEST(ExpandVariables, BarFormValuesTakeTheWholeTextWithThem) {
  TableValues values;
  // The leading bar marks UTF-8 text. The product name below is the same kind of text in code page
  // 1252, where E9 is the letter that UTF-8 writes as C3 A9.
  values.value[Variable::kDesktopDir] = "|C:\\Users\\J\xC3\xBCrgen\\Desktop";  // UTF-8
  values.value[Variable::kProductName] = "Caf\xE9";                           // ANSI
  values.value[Variable::kWinDir] = "C:\\WINDOWS";
  values.environment = {{"X", "x"}};
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%DesktopDir%\\%ProductName%", "|C:\\Users\\J\xC3\xBCrgen\\Desktop\\Caf\xC3\xA9"},
      {"\"%DesktopDir%\\Donn\xE9" "es\" /%X%", "|\"C:\\Users\\J\xC3\xBCrgen\\Desktop\\Donn\xC3\xA9" "es\" /x"},
      {"|D:\\\xC3\x9C\\%ProductName%\\%WinDir%", "|D:\\\xC3\x9C\\Caf\xC3\xA9\\C:\\WINDOWS"},
      {"%WinDir%\\%ProductName%", "C:\\WINDOWS\\Caf\xE9"},  // all ANSI: untouched
  };
  for (const Case& c : cases) {
    // Once a bar-form value enters, the whole text changes to UTF-8 and a single bar goes to the
    // very front, even before an opening quote. ANSI letters around it are converted as well, so
    // E9 in the text becomes C3 A9.
    EXPECT_EQ(Expand(values, c.text), c.expected) << c.text;
  }
  // A bar-form text is expanded through the UTF-16 interface, the rest
  // through the 8-bit one.
  values.calls.clear();
  Expand(values, "%DesktopDir%");
  Expand(values, "%WinDir%");
  // The first text had no bar of its own; its value brought one in before the environment step,
  // which is why that step used the UTF-16 call.
  EXPECT_EQ(values.calls, (std::vector<std::string>{"W", "A"}));
}

TEST(BatchVariableLines, ThirtyFourLinesInPreambleOrder) {
  TableValues values;
  for (int i = 0; i < kVariableCount; i++) {
    std::string name = NameOf(i);
    // Strips the percent signs, so that each value tells which row it came from and a swapped pair
    // of lines would show.
    values.valueW[Variable(i)] = Widen(name.substr(1, name.size() - 2)) + u"-value";
  }
  // The value is the bare letter; the batch line has to add the colon and give "D:".
  values.valueW[Variable::kInstallerDrive] = u"D";
  // An empty value still gets its line, with nothing after the equals sign.
  values.valueW[Variable::kOldVersion] = u"";
  const char* order[] = {"InstallDir", "InstallDrive", "Bits", "UninstallDir", "SharedDir", "InstallerFilepath",
                         "InstallerDir", "InstallerFilename", "InstallerDrive", "SystemDir", "DeviceDir",
                         "MediaDir", "FavoritesDir", "FavoritesAllDir", "FontDir", "DesktopDir",
                         "DesktopAllDir", "DocumentDir", "DocumentAllDir", "ProductName", "ProgramsDir",
                         "StartMenuDir", "StartMenuAllDir", "SMProgramsDir", "SMProgramsAllDir", "StartupDir",
                         "StartupAllDir", "BootDrive", "CommonDir", "Inetpub", "AppDataDir", "AppDataAllDir",
                         "Version", "OldVersion"};
  std::u16string expected;
  for (const char* name : order) {
    std::string n = name;
    std::u16string value = n == "InstallerDrive" ? u"D:" : n == "OldVersion" ? u"" : Widen(n) + u"-value";
    expected += u"SET " + Widen(n) + u"=" + value + u"\r\n";
  }
  // Compared as one text, so order, line ends and the absence of extra lines are checked together.
  EXPECT_EQ(StdW(BatchVariableLinesW(values)), expected);
  values.valueW[Variable::kInstallerDrive] = u"";  // a UNC installer: no colon either
  EXPECT_NE(StdW(BatchVariableLinesW(values)).find(u"SET InstallerDrive=\r\n"), std::u16string::npos);
}

// The engine's values over a table of system answers.
class TableSource : public FolderSource {
 public:
  // Folder answers by CSIDL number. A number without an entry gives an empty String, which is how
  // a test makes the engine use its fallback.
  std::map<int, std::u16string> shell;
  // Separate from registryA below, so a test decides through which of the two calls a value can be
  // found.
  std::map<std::string, std::u16string> registry;  // "key|value", HKLM
  std::map<std::string, std::string> registryA;
  // The system and temp folders start empty, meaning no answer; only the Windows folder is known
  // from the start.
  std::u16string windows = u"C:\\WINDOWS", system, temp;
  std::string windowsA = "C:\\WINDOWS", systemA, tempA;
  bool nt = true;

  String ShellFolder(int csidl) override {
    auto it = shell.find(csidl);
    return it == shell.end() ? String() : W(it->second.c_str());
  }
  // The root is ignored, so these cases do not check which registry root was asked.
  String RegistryText(RegistryRoot, const char* key, const char* value) override {
    auto it = registry.find(std::string(key) + "|" + value);
    return it == registry.end() ? String() : W(it->second.c_str());
  }
  String RegistryTextA(RegistryRoot, const char* key, const char* value) override {
    auto it = registryA.find(std::string(key) + "|" + value);
    return it == registryA.end() ? String() : String(it->second.c_str());
  }
  String WindowsDirectory() override { return W(windows.c_str()); }
  String WindowsDirectoryA() override { return String(windowsA.c_str()); }
  String SystemDirectory() override { return W(system.c_str()); }
  String SystemDirectoryA() override { return String(systemA.c_str()); }
  String TempPath() override { return W(temp.c_str()); }
  String TempPathA() override { return String(tempA.c_str()); }
  String UserName() override { return W(u"ann"); }
  String ExpandEnvironment(const String& text) override {
    std::u16string s = StdW(text);
    // Knows just %SystemDrive%, which is 13 characters long. The loop ends because the inserted
    // "E:" does not contain the name again.
    for (size_t at; (at = s.find(u"%SystemDrive%")) != std::u16string::npos;) s.replace(at, 13, u"E:");
    return W(s.c_str());
  }
  bool IsNt() override { return nt; }
};

// Gives the installer's path in two independent forms. Its environment step reports success and
// leaves the text as it is, so no name gets expanded here.
class TableSystem : public VariableSystem {
 public:
  std::string path;
  std::u16string pathW;
  String InstallerPath() override { return String(path.c_str()); }
  String InstallerPathW() override { return W(pathW.c_str()); }
  bool ExpandEnvironment(String&) override { return true; }
  bool ExpandEnvironmentW(String&) override { return true; }
};

struct Engine {
  SetupState state;
  TableSource folders;
  TableSystem system;
  // Declared last, because members are built in the order of their declaration and this one is
  // given the three above it.
  SetupVariableValues values{state, folders, system};
  std::string Value(Variable v) { return Std(values.Value(v)); }
  std::u16string ValueW(Variable v) { return StdW(values.ValueW(v)); }
};

TEST(SetupVariableValues, ShellFoldersAreAsciiOrBarFormIn8Bit) {
  Engine e;
  e.folders.shell[16] = u"C:\\Users\\J\u00fcrgen\\Desktop";
  e.folders.shell[38] = u"C:\\Program Files";
  e.folders.shell[26] = u"C:\\Users\\\u0414\\AppData";
  // A non-ASCII path cannot be held as plain ASCII, so the 8-bit form becomes UTF-8 behind a bar.
  // The Program Files path below is ASCII and gets no bar.
  EXPECT_EQ(e.Value(Variable::kDesktopDir), "|C:\\Users\\J\xC3\xBCrgen\\Desktop");
  EXPECT_EQ(e.ValueW(Variable::kDesktopDir), u"C:\\Users\\J\u00fcrgen\\Desktop");
  EXPECT_EQ(e.Value(Variable::kProgramsDir), "C:\\Program Files");
  EXPECT_EQ(e.Value(Variable::kAppDataDir), "|C:\\Users\\\xD0\x94\\AppData");
  // Each row asks its own folder (a few that share fallbacks).
  e.folders.shell[24] = u"C:\\All\\Startup";
  e.folders.shell[7] = u"C:\\Me\\Startup";
  e.folders.shell[25] = u"C:\\All\\Desktop";
  EXPECT_EQ(e.ValueW(Variable::kStartupAllDir), u"C:\\All\\Startup");
  EXPECT_EQ(e.ValueW(Variable::kStartupDir), u"C:\\Me\\Startup");
  EXPECT_EQ(e.ValueW(Variable::kDesktopAllDir), u"C:\\All\\Desktop");
  // No shell folder was set for these three rows, so the answers are built from the Windows
  // folder.
  EXPECT_EQ(e.ValueW(Variable::kFontDir), u"C:\\WINDOWS\\Fonts");
  EXPECT_EQ(e.ValueW(Variable::kMediaDir), u"C:\\WINDOWS\\Media");
  EXPECT_EQ(e.ValueW(Variable::kDeviceDir), u"C:\\WINDOWS\\INF");
}

TEST(SetupVariableValues, InstallerPathParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* drive;
    const char* name;
  } cases[] = {
      {"C:\\setup.exe", "C:\\", "C", "setup.exe"},
      {"d:\\Downloads\\setup.exe", "d:\\Downloads", "D", "setup.exe"},
      {"\\\\server\\share\\setup.exe", "\\\\server\\share", "", "setup.exe"},
      {"setup.exe", "", "", "setup.exe"},
      {"1:\\setup.exe", "1:\\", "", "setup.exe"},
  };
  for (const Case& c : cases) {
    Engine e;
    e.system.path = c.path;
    e.system.pathW = Widen(c.path);
    // The folder loses its last backslash except at a drive root, where "C:\" keeps it.
    EXPECT_EQ(e.Value(Variable::kInstallerDir), c.dir) << c.path;
    // The drive is a single upper-case letter without a colon: "d:\" gives "D". A UNC path, a bare
    // file name and the digit in "1:\" give an empty text.
    EXPECT_EQ(e.Value(Variable::kInstallerDrive), c.drive) << c.path;
    EXPECT_EQ(e.Value(Variable::kInstallerFilename), c.name) << c.path;
    EXPECT_EQ(e.Value(Variable::kInstallerFilepath), c.path) << c.path;
    EXPECT_EQ(e.ValueW(Variable::kInstallerDir), Widen(c.dir)) << c.path;
    EXPECT_EQ(e.ValueW(Variable::kInstallerDrive), Widen(c.drive)) << c.path;
    EXPECT_EQ(e.ValueW(Variable::kInstallerFilename), Widen(c.name)) << c.path;
  }
  // The 8-bit parts come from the 8-bit path, the UTF-16 ones from the
  // UTF-16 path; the drive letter always from the 8-bit one.
  Engine e;
  e.system.path = "E:\\Setups\\setup.exe";
  e.system.pathW = u"F:\\\u0410\\\u0411.exe";
  EXPECT_EQ(e.ValueW(Variable::kInstallerDir), u"F:\\\u0410");
  EXPECT_EQ(e.ValueW(Variable::kInstallerFilename), u"\u0411.exe");
  // The UTF-16 path is on F:, yet the answer is E, because the letter is taken from the 8-bit
  // path.
  EXPECT_EQ(e.ValueW(Variable::kInstallerDrive), u"E");
}

TEST(SetupVariableValues, EngineValuesAreReadAtEachCall) {
  Engine e;
  e.state.installDir = "|c:\\\xC3\x9C";
  e.state.installDirWide = W(u"c:\\\u00dc");
  EXPECT_EQ(e.Value(Variable::kInstallDir), "|c:\\\xC3\x9C");
  // The bar in front is skipped before the drive is read, and the letter is made upper case.
  // Unlike the installer's drive, this one keeps its colon.
  EXPECT_EQ(e.Value(Variable::kInstallDrive), "C:");
  EXPECT_EQ(e.ValueW(Variable::kInstallDrive), u"C:");
  e.state.installDir = "\\\\srv\\apps";
  e.state.installDirWide = W(u"\\\\srv\\apps");
  // The state changed after values was built and the new path shows at once, so the answer is not
  // kept from the earlier call. A UNC path has no drive.
  EXPECT_EQ(e.Value(Variable::kInstallDrive), "");
  EXPECT_EQ(e.ValueW(Variable::kInstallDrive), u"");

  e.state.uninstallDataDir = "u";
  e.state.uninstallDataDirWide = W(u"uw");
  e.state.SharedPath = "s";
  e.state.SharedPathWide = W(u"sw");
  e.state.productName = "p";
  e.state.productNameWide = W(u"pw");
  e.state.DisplayVersion = "2.0";
  e.state.DisplayVersionWide = W(u"2.0w");
  e.state.oldVersion = "1.0";
  e.state.oldVersionWide = W(u"1.0w");
  // The wide fields end in "w", so the two results show that each form of the expansion reads its
  // own set of fields.
  String text("%UninstallDir%/%SharedDir%/%ProductName%/%Version%/%OldVersion%");
  ExpandVariables(text, e.values);
  EXPECT_EQ(Std(text), "u/s/p/2.0/1.0");
  String wide = W(u"%UninstallDir%/%SharedDir%/%ProductName%/%Version%/%OldVersion%");
  ExpandVariablesW(wide, e.values);
  EXPECT_EQ(StdW(wide), u"uw/sw/pw/2.0w/1.0w");
}

TEST(SetupVariableValues, SystemFoldersAndTheirFallbacks) {
  Engine e;
  // Temp never keeps its last backslash; without an answer it is c:\temp.
  e.folders.temp = u"C:\\Users\\A\\AppData\\Local\\Temp\\";
  e.folders.tempA = "C:\\Users\\A\\AppData\\Local\\Temp\\";
  EXPECT_EQ(e.Value(Variable::kTemp), "C:\\Users\\A\\AppData\\Local\\Temp");
  EXPECT_EQ(e.ValueW(Variable::kTemp), u"C:\\Users\\A\\AppData\\Local\\Temp");
  e.folders.temp = u"D:\\";
  e.folders.tempA = "D:\\";
  // Even a drive root loses its backslash here, so that joining a name with "\" never gives two.
  EXPECT_EQ(e.Value(Variable::kTemp), "D:");
  EXPECT_EQ(e.ValueW(Variable::kTemp), u"D:");
  e.folders.temp.clear();
  e.folders.tempA.clear();
  EXPECT_EQ(e.Value(Variable::kTemp), "c:\\temp");
  EXPECT_EQ(e.ValueW(Variable::kTemp), u"c:\\temp");

  // Neither system folder was set, so the name is put together from the Windows folder: System32
  // on NT and System otherwise, as the next check shows.
  EXPECT_EQ(e.Value(Variable::kSystemDir), "C:\\WINDOWS\\System32");
  e.folders.nt = false;
  EXPECT_EQ(e.ValueW(Variable::kSystemDir), u"C:\\WINDOWS\\System");
  e.folders.systemA = "C:\\WIN\\SYS";
  // An answer from the system wins over the built name, although nt is still false.
  EXPECT_EQ(e.Value(Variable::kSystemDir), "C:\\WIN\\SYS");
  EXPECT_EQ(e.Value(Variable::kWinDir), "C:\\WINDOWS");

  // The web root's parent, with the environment expanded in the value.
  EXPECT_EQ(e.Value(Variable::kInetpub), "c:\\Inetpub");
  e.folders.registryA["SOFTWARE\\Microsoft\\INetStp|PathWWWRoot"] = "%SystemDrive%\\inetpub\\wwwroot\\";
  // The value was set only in the 8-bit table, so the UTF-16 answer comes from there too.
  // %SystemDrive% becomes E:, then the last backslash and the last folder go:
  // "E:\inetpub\wwwroot\" gives "E:\inetpub".
  EXPECT_EQ(e.ValueW(Variable::kInetpub), u"E:\\inetpub");

  EXPECT_EQ(e.Value(Variable::kBootDrive), "C:");
  e.folders.registry["Software\\Microsoft\\Windows\\CurrentVersion\\Setup|BootDir"] = u"e:\\";
  // Only the drive of the value is kept, in upper case: "e:\" gives "E:". Without the value the
  // answer was C:.
  EXPECT_EQ(e.Value(Variable::kBootDrive), "E:");
  EXPECT_EQ(e.ValueW(Variable::kBootDrive), u"E:");
}

TEST(SetupVariableValues, BitsFollowTheWindowsBitness) {
  Engine e;
  OsSnapshot os;
  os.platform = kPlatformNt;
  os.native64 = true;
  // The override outlasts this call and is given a pointer to a local, so it has to be taken back
  // before os goes away.
  OverrideCurrentOs(&os);
  EXPECT_EQ(e.Value(Variable::kBits), "64");
  os.native64 = false;
  // Set again after the change, so the test does not rely on the override following later edits of
  // os.
  OverrideCurrentOs(&os);
  EXPECT_EQ(e.ValueW(Variable::kBits), u"32");
  // Ends the override, so that later tests in the same process do not see this made-up system.
  OverrideCurrentOs(nullptr);
}

}  // namespace
