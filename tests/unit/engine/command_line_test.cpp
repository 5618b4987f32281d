#include "engine/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/setup_state.h"

namespace {

// The array must hold kMaxCommandLineAtoms entries because the tokenizer is given no size. Only
// the first n entries, the count it returns, are copied out.
std::vector<std::string> Atoms(const char* text) {
  String atoms[kMaxCommandLineAtoms];
  const int n = TokenizeCommandLine(text, atoms);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(atoms[i].Text(), atoms[i].Length());
  return out;
}

TEST(Tokenizer, SplitsAtUnquotedWhitespaceAndKeepsQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> atoms;
  } cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"/a", {"/a"}},
      {"  /a\t/b\r\n/c  ", {"/a", "/b", "/c"}},
      {"/d:\"C:\\Program Files\\X\" /a", {"/d:\"C:\\Program Files\\X\"", "/a"}},
      {"/n:\"say \"\"hi\"\"\"", {"/n:\"say \"hi\"\""}},
      {"/n:\"unclosed to the end", {"/n:\"unclosed to the end\""}},
      {"a\"b c\"d e", {"a\"b c\"d", "e"}},
      {"\"\"", {"\"\""}},
  };
  // Quotes stay in the atom, and a doubled quote inside them stands for one: /n:"say ""hi"""
  // becomes /n:"say "hi"". An unclosed quote takes the rest of the text and gets its closing quote
  // added.
  for (const Case& c : cases) EXPECT_EQ(Atoms(c.text), c.atoms) << c.text;
}

TEST(Tokenizer, StopsAfterNineteenAtoms) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "/" + std::to_string(i) + " ";
  std::vector<std::string> atoms = Atoms(text.c_str());
  // Of the thirty atoms /0 to /29 the first nineteen are kept, so the last is /18 and the others
  // are dropped without an error.
  ASSERT_EQ(atoms.size(), 19u);
  EXPECT_EQ(atoms.back(), "/18");
}

struct Parsed {
  bool ok;
  String usage;
  SetupState state;
};

Parsed Parse(const char* text) {
  Parsed p;
  p.ok = ParseCommandLine(text, p.state, p.usage);
  return p;
}

std::string S(const String& s) { return std::string(s.Text(), s.Length()); }
std::u16string W(const String& s) { return std::u16string(s.TextW(), s.LengthW()); }

TEST(Options, AutomaticModeAndMinimizedBackground) {
  // Slash and dash both open an option, case does not matter, and neither does the order of the
  // two options.
  for (const char* text : {"/a", "/A", "-a", "-A /min", "/MIN /a"}) {
    Parsed p = Parse(text);
    EXPECT_TRUE(p.ok) << text;
    EXPECT_TRUE(p.state.automaticMode) << text;
  }
  EXPECT_TRUE(Parse("/Min").state.minimizedBackground);
  EXPECT_FALSE(Parse("/a").state.minimizedBackground);
}

TEST(Options, UsageErrors) {
  struct Case {
    const char* text;
    const char* usage;
  } cases[] = {
      {"word", "Unexpected command line parameter:\nword"},
      {"/a word", "Unexpected command line parameter:\nword"},
      {"\"/a\"", "Unexpected command line parameter:\n\"/a\""},
      {"/a:x", "Illegal command line atom:\na:x"},
      {"/x /a", "Illegal command line atom:\nx"},
      {"/mini", "Illegal command line atom:\nmini"},
      {"/r:program", "Illegal command line atom:\nr:program"},
      {"/b4:\"x\"", "Illegal command line atom:\nb4:\"x\""},
  };
  // An illegal option is reported without its slash, but a word that opens with neither slash nor
  // dash is shown whole, quotes included. "/x /a" shows that a valid option later on does not
  // rescue the line.
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(S(p.usage), c.usage) << c.text;
  }
  // A lone slash leaves nothing to match and is passed over.
  EXPECT_TRUE(Parse("/ -").ok);
}

TEST(Options, InstallDirectory) {
  Parsed quoted = Parse("/d:\"C:\\Program Files\\Hello\"");
  EXPECT_EQ(S(quoted.state.installDirOverride), "C:\\Program Files\\Hello");
  EXPECT_EQ(W(quoted.state.installDirOverrideWide), u"C:\\Program Files\\Hello");
  EXPECT_EQ(S(Parse("/D:C:\\Plain").state.installDirOverride), "C:\\Plain");
  EXPECT_EQ(S(Parse("/d:\"half").state.installDirOverride), "half");  // unclosed: runs to the end

  // A bar marks UTF-8; without it the text is in the ANSI code page.
  Parsed utf8 = Parse("/d:\"|C:\\Caf\xC3\xA9 \xE6\x97\xA5\"");
  // The narrow field keeps the bar, while the wide one drops it and decodes the rest: C3 A9
  // becomes U+00E9 and E6 97 A5 becomes U+65E5.
  EXPECT_EQ(S(utf8.state.installDirOverride), "|C:\\Caf\xC3\xA9 \xE6\x97\xA5");
  EXPECT_EQ(W(utf8.state.installDirOverrideWide), u"C:\\Caf\u00E9 \u65E5");
  Parsed ansi = Parse("/d:C:\\Caf\xE9");
  EXPECT_EQ(W(ansi.state.installDirOverrideWide), u"C:\\Caf\u00E9");
}

// The UTF-16 command line: a folder, a log path and a name outside the ANSI
// code page keep their characters; the 8-bit folder takes the bar form.
TEST(Options, WideCommandLineKeepsEveryCharacter) {
  Parsed p;
  p.ok = ParseCommandLineW(u"/a /d:\"C:\\\u041F\u0440\u043E\u0433\\App\" /l:\"C:\\\u65E5\\x.log\" "
                           u"/n:\"\u041F \u00E9\" /r:\"caf\u00E9\"",
                           p.state, p.usage);
  ASSERT_TRUE(p.ok) << S(p.usage);
  EXPECT_TRUE(p.state.automaticMode);
  EXPECT_EQ(W(p.state.installDirOverrideWide), u"C:\\\u041F\u0440\u043E\u0433\\App");
  EXPECT_EQ(S(p.state.installDirOverride), "|C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\App");
  EXPECT_EQ(W(p.state.logCopyPathW), u"C:\\\u65E5\\x.log");
  EXPECT_EQ(W(p.state.productNameWide), u"\u041F \u00E9");
  EXPECT_EQ(S(p.state.runAfterInstall), "caf\xE9");  // 8-bit options stay in the ANSI code page
  // The bar form keeps its meaning on a UTF-16 line: UTF-8 bytes written as
  // ANSI characters ("\u00C3\u00A9" are the bytes of "\u00E9").
  Parsed bar;
  bar.ok = ParseCommandLineW(u"/d:\"|C:\\Caf\u00C3\u00A9\"", bar.state, bar.usage);
  EXPECT_EQ(W(bar.state.installDirOverrideWide), u"C:\\Caf\u00E9");
  // A usage error names the atom.
  Parsed bad;
  EXPECT_FALSE(ParseCommandLineW(u"/l", bad.state, bad.usage));
  EXPECT_EQ(S(bad.usage), "Illegal command line atom:\nl");
}

TEST(Options, ProgramNameIsSkipped) {
  const struct {
    const char16_t* line;
    const char16_t* options;
  } cases[] = {
      {u"\"C:\\My Dir\\setup.exe\" /a", u"/a"},
      {u"setup.exe  /a /d:x", u"/a /d:x"},
      {u"\"C:\\unclosed /a", u""},
      {u"setup.exe", u""},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::u16string(SkipProgramName(c.line)), std::u16string(c.options));
}

TEST(Options, ProductNameAndUninstall) {
  Parsed n = Parse("/n:\"My App\"");
  EXPECT_EQ(S(n.state.productName), "My App");
  EXPECT_EQ(W(n.state.productNameWide), u"My App");
  EXPECT_FALSE(n.state.uninstallMode);

  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"/u", ""}, {"/U", ""}, {"/u:", ""}, {"/u:\"My App\"", "My App"}, {"-u:Plain", "Plain"},
      {"/uninstall", ""},  // any option beginning with U selects uninstall mode
      {"/u:\"First\" /u", "First"},
  };
  // The name is optional, and in the last case a later bare /u keeps the name that the earlier one
  // gave.
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_TRUE(p.ok) << c.text;
    EXPECT_TRUE(p.state.uninstallMode) << c.text;
    EXPECT_EQ(S(p.state.uninstallProductName), c.name) << c.text;
  }
}

TEST(Options, RunAndBatchCommands) {
  Parsed r = Parse("/r:\"`C:\\Program Files\\App\\app.exe` /first\"");
  EXPECT_TRUE(r.ok);
  // Backquotes stand for double quotes inside the quoted value, so a program path with spaces can
  // be quoted in its turn.
  EXPECT_EQ(S(r.state.runAfterInstall), "\"C:\\Program Files\\App\\app.exe\" /first");
  EXPECT_EQ(S(Parse("/R:\"open").state.runAfterInstall), "open");  // unclosed: runs to the end

  // Two tildes stand for a line end and are matched from the left: in a~~~b the first two become
  // CRLF and the third stays as text.
  Parsed b = Parse("/b1:\"echo off~~pause\" /b2:\"`x y`\" /B3:\"a~~~b\"");
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(S(b.state.preBatchExtra), "echo off\r\npause");
  EXPECT_EQ(S(b.state.postBatchExtra), "\"x y\"");
  EXPECT_EQ(S(b.state.exitBatchExtra), "a\r\n~b");
  // A repeated option replaces the earlier value; the two are not joined.
  EXPECT_EQ(S(Parse("/b1:\"one\" /b1:\"two\"").state.preBatchExtra), "two");
}

TEST(Usage, ThirteenLinesExactly) {
  String text;
  BuildUsageText("Product name required", "setup.exe", text);
  // Message, empty line, "Usage:", command, empty line and eight options make the thirteen lines.
  // The last one has no CRLF, and the blanks before the tabs count in the comparison.
  const std::string expected =
      "Product name required\r\n\r\nUsage:\r\n"
      "setup.exe [/a] [/b1:\"commands\"] [/b2:\"commands\"] [/b3:\"commands\"] [/d:\"dir\"] "
      "[/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n"
      "/a                  \tAutomatic mode.\r\n"
      "/d:\"dir\"        \tOverride installation directory.\r\n"
      "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
      "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
      "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
      "/n:\"name\"\tOverride product name.\r\n"
      "/u:\"name\"\tUninstall product by name.\r\n"
      "/r:\"program\"\tRun the specified program after a successful installation.";
  EXPECT_EQ(S(text), expected);
}

}  // namespace
