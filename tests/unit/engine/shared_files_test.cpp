// The SharedFiles text: split back into marked paths, extended once per
// file, and read for its markers.
#include "engine/shared_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string S(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

std::vector<std::string> Split(const char* text) {
  Vector<String> entries = SplitSharedFiles(String(text));
  std::vector<std::string> out;
  for (int32_t i = 0; i < entries.Count(); ++i) out.push_back(S(entries[i]));
  return out;
}

TEST(SharedFilesText, SplitsQuotedEntries) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Split(""), V{});
  EXPECT_EQ(Split("\"C:\\a.dll\""), V{"C:\\a.dll"});
  // A ";" inside a path is part of it; empty quotes and an unclosed last
  // entry give nothing.
  EXPECT_EQ(Split("\"C:\\x;y\\a.dll^\";\"\";\"|C:\\\xC3\xA9.tlb\xA9\";\"C:\\open"),
            (V{"C:\\x;y\\a.dll^", "|C:\\\xC3\xA9.tlb\xA9"}));
}

TEST(SharedFilesText, EachQuotedEntryIsAddedOnceInAnyCase) {
  String list("\"C:\\Sys\\Old.dll \"");
  EXPECT_FALSE(AddSharedFile(list, String("c:\\sys\\OLD.DLL ")));
  EXPECT_TRUE(AddSharedFile(list, String("C:\\Sys\\Old.dll")));  // another marker: another entry
  EXPECT_TRUE(AddSharedFile(list, String("C:\\Sys\\New.dll^")));
  EXPECT_FALSE(AddSharedFile(list, String("C:\\Sys\\New.dll^")));
  EXPECT_EQ(S(list), "\"C:\\Sys\\Old.dll \";\"C:\\Sys\\Old.dll\";\"C:\\Sys\\New.dll^\"");
  String empty;
  EXPECT_TRUE(AddSharedFile(empty, String("C:\\a")));
  EXPECT_EQ(S(empty), "\"C:\\a\"");
}

TEST(SharedFilesText, MarkerComesOffThePath) {
  const struct {
    const char* entry;
    char marker;
    const char* path;
  } cases[] = {
      {"C:\\a.dll", 0, "C:\\a.dll"},      {"C:\\a.dll ", ' ', "C:\\a.dll"},
      {"C:\\a.dll^", '^', "C:\\a.dll"},   {"C:\\a.tlb\xA9", '\xA9', "C:\\a.tlb"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    String path;
    EXPECT_EQ(SplitSharedMarker(String(c.entry), path), c.marker) << c.entry;
    EXPECT_EQ(S(path), c.path);
  }
}

}  // namespace

namespace {

std::u16string U(const String& w) { return std::u16string(reinterpret_cast<const char16_t*>(w.TextW()), w.LengthW()); }

}  // namespace

// Each entry reaches the registry converted on its own, the type-library
// marker as a character: a UTF-8 path keeps its letters and no marker byte
// can join the closing quote on a double-byte code page. What an earlier
// engine wrote (the whole 8-bit text read as ANSI, 1252 here, `|` UTF-8
// paths included) reads as it was.
TEST(SharedFilesText, RegistryFormsAreUtf16PieceByPiece) {
  const struct {
    String (*toWide)(const String&);
    String (*fromWide)(const String&);
    const char* list;
    const char16_t* wide;
  } cases[] = {
      {SharedFilesToWide, SharedFilesFromWide,
       "\"C:\\Sys\\a.dll \";\"|C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\b.tlb\xA9\";\"C:\\Sys\\c.ocx^\"",
       u"\"C:\\Sys\\a.dll \";\"C:\\\u041f\u0440\u043e\u0433\\b.tlb\u00a9\";\"C:\\Sys\\c.ocx^\""},
      {FontListToWide, FontListFromWide,
       "\"Caf\xC3\xA9 Sans (TrueType)\" \"cafe.ttf\" \"\xE6\x98\x8E\" \"|\xE6\x98\x8E.ttf\" ",
       u"\"Caf\u00e9 Sans (TrueType)\" \"cafe.ttf\" \"\u660e\" \"\u660e.ttf\" "},
  };
  for (const auto& c : cases) {
    const String list(c.list);
    const String wide = c.toWide(list);
    EXPECT_EQ(U(wide), c.wide);
    EXPECT_EQ(S(c.fromWide(wide)), c.list);
    String old;
    ASSERT_TRUE(ToWide(list.Text(), list.Length(), old, kCodePageAnsi));
    EXPECT_EQ(S(c.fromWide(old)), c.list);
    EXPECT_EQ(S(c.fromWide(String())), "");
  }
}
