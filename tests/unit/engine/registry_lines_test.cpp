/*
 * Runs the registry line reader and its helpers over tables of texts and expected results.
 * NextRegistryLine walks a text through a position it moves itself and fills a RegistryLine with
 * the trimmed line and its fields. The other cases check the later steps on such fields: splitting
 * a root off a path, turning data text into the bytes of a value type, and building the backup
 * name and record line of a file association.
 */
#include "engine/registry_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies by length, so zero bytes inside a value survive; the four-byte and eight-byte number
// cases depend on that.
std::string S(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

// Every line of a text, each as its fields joined with "|".
std::vector<std::string> Lines(const std::string& text) {
  String t(text.data(), int32_t(text.size()));
  std::vector<std::string> out;
  // One RegistryLine serves all calls, so the expected lists hold only if a call replaces the
  // fields left by the one before.
  RegistryLine line;
  // There is no step expression: the call advances position by reference and ends the loop by
  // returning false.
  for (int32_t position = 0; NextRegistryLine(t, position, line);) {
    std::string joined;
    // An empty field shows as nothing beside a bar, so a lone comma, which is two empty fields,
    // becomes "|".
    for (int32_t i = 0; i < line.fields.Count(); ++i) joined += (i ? "|" : "") + S(line.fields[i]);
    out.push_back(joined);
  }
  return out;
}

TEST(RegistryLines, FieldsQuotingAndLineBreaks) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\r\n  \r\n\n\t\r\n", {}},
      {"\\HKCU\\Software\\A", {"\\HKCU\\Software\\A"}},
      {"  \\HKCU\\A  \r\n\r\n\\HKLM\\B\n", {"\\HKCU\\A", "\\HKLM\\B"}},
      {"\\HKLM\\K , Name ,1, data ,1,0", {"\\HKLM\\K|Name|1|data|1|0"}},
      // Quotes keep commas and outer blanks; a doubled quote is one quote.
      {"\\HKLM\\K,\"a, b\",1,\" say \"\"hi\"\" \",1,0", {"\\HKLM\\K|a, b|1| say \"hi\" |1|0"}},
      // A line break inside quotes belongs to the field.
      {"\\HKLM\\K,v,1,\"one\r\ntwo\",1,0\r\nnext", {"\\HKLM\\K|v|1|one\r\ntwo|1|0", "next"}},
      // A trailing comma gives an empty last field.
      {"\\HKLM\\K,v,1,d,1,", {"\\HKLM\\K|v|1|d|1|"}},
      {"a,b", {"a|b"}},
      {",", {"|"}},
      {"\"\"\r\nx", {"x"}},
      // A quote never closed runs to the end of the text.
      {"a,\"b\r\nc", {"a|b\r\nc"}},
      {"\"ab\"cd,e", {"abcd|e"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

TEST(RegistryLines, LineTextIsKeptForMessages) {
  String text("  \\HKLM\\A,b,1,c,1\r\nnext");
  RegistryLine line;
  int32_t position = 0;
  ASSERT_TRUE(NextRegistryLine(text, position, line));
  EXPECT_EQ(S(line.text), "\\HKLM\\A,b,1,c,1");
  EXPECT_EQ(line.fields.Count(), 5);
  ASSERT_TRUE(NextRegistryLine(text, position, line));
  EXPECT_EQ(S(line.text), "next");
  EXPECT_FALSE(NextRegistryLine(text, position, line));
}

TEST(RegistryLines, RootPrefixes) {
  struct Case {
    const char* path;
    RegistryRootId root;
    const char* rest;
  } cases[] = {
      {"\\HKLM\\Software\\A", kRootLocalMachine, "Software\\A"},
      {"\\hkcu\\Software", kRootCurrentUser, "Software"},
      {"\\HKCR\\.txt", kRootClassesRoot, ".txt"},
      {"\\HKU\\S-1", kRootUsers, "S-1"},
      {"\\HkCc\\x", kRootCurrentConfig, "x"},
      {"\\HKDD\\x", kRootDynData, "x"},
      {"\\HKLM", kRootLocalMachine, ""},
      {"\\hku", kRootUsers, ""},
      {"\\HKLMX\\Software", kRootNone, "\\HKLMX\\Software"},
      {"HKLM\\Software", kRootNone, "HKLM\\Software"},
      {"\\HKAU\\Software", kRootNone, "\\HKAU\\Software"},
      {"", kRootNone, ""},
  };
  for (const Case& c : cases) {
    // Starts as null to show that the call sets rest even without a match, where it must give the
    // whole path back.
    const char* rest = nullptr;
    EXPECT_EQ(MatchRegistryRoot(c.path, rest), c.root) << c.path;
    EXPECT_STREQ(rest, c.rest) << c.path;
  }
  EXPECT_STREQ(RegistryRootName(kRootLocalMachine), "HKEY_LOCAL_MACHINE\\");
  EXPECT_TRUE(IsAllProfilesPath("\\HKAU\\Software"));
  // Unlike the roots above, which match in any case, this prefix is compared case-sensitively.
  EXPECT_FALSE(IsAllProfilesPath("\\hkau\\Software"));
}

TEST(RegistryLines, ValueBytesByType) {
  struct Case {
    uint32_t type;
    const char* data;
    // A std::string with an explicit length, since a plain literal would end at its first zero
    // byte.
    std::string bytes;
  } cases[] = {
      {1, "text %InstallDir%", "text %InstallDir%"},
      {2, "%SystemRoot%", "%SystemRoot%"},
      {3, "0A 0b  ff", std::string("\x0a\x0b\xff", 3)},
      {3, "0A0", "0A0"},
      {3, " 0g 12", "0g12"},
      {3, "", ""},
      {4, "-1", std::string("\xff\xff\xff\xff", 4)},
      {4, "258", std::string("\x02\x01\x00\x00", 4)},
      {4, "+7", std::string("\x07\x00\x00\x00", 4)},
      {11, "4294967296", std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8)},
      {7, "a b", "a b"},
  };
  // For type 4, 258 is 0x0102 and is stored low byte first as 02 01 00 00. Type 3 text that is not
  // whole pairs of hex digits stays text, only without its blanks: " 0g 12" gives "0g12".
  for (const Case& c : cases) EXPECT_EQ(S(RegistryValueBytes(c.type, String(c.data))), c.bytes) << c.type << " " << c.data;
}

TEST(RegistryLines, AssociationTexts) {
  EXPECT_EQ(S(AssociationBackupName(String("My\\Tool\r\n\t2"))), "MyTool2 Backup");
  EXPECT_EQ(S(AssociationRecordLine(String(".abc"), String("Abc.File"), String("open"))), ".abc~!~Abc.File~!~open\r\n");
}

}  // namespace
