#include "engine/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corrupt_package.h"
#include "engine/setup_state.h"
#include "package/package_reader.h"
#include "../package/package_writer.h"

using namespace testpkg;

namespace {

String W(const char16_t* text) { return String::FromW(reinterpret_cast<const wchar16*>(text)); }

std::u16string U(const String& w) { return std::u16string(reinterpret_cast<const char16_t*>(w.TextW()), w.LengthW()); }

// The table starts with the language count in one byte and the message count in four, followed by
// the language names. Then comes one text per language for each message, so rows[i][j] is message
// i in language j.
int Load(SetupState& st, const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows) {
  Writer w;
  w.U8(uint8_t(names.size())).I32(int32_t(rows.size()));
  for (auto& n : names) w.Text(n);
  for (auto& row : rows)
    for (auto& t : row) w.Text(t);
  // Static, so the bytes outlast this call; the next Load replaces them.
  static Bytes keep;
  keep = w.b;
  PackageReader r(keep.data(), keep.size());
  return LoadLanguageTable(r, st.languages);
}

}  // namespace

TEST(LanguageTable, LastEnglishNameIsChosen) {
  SetupState st;
  // The literal is split after \xE7 because the 'a' that follows would otherwise be read as a
  // further hex digit.
  ASSERT_EQ(Load(st, {"Deutsch", "English", "Fran\xE7" "ais", "English"}, {{"a", "b", "c", "d"}}), 0);
  EXPECT_EQ(st.languages.current, 3);
  EXPECT_STREQ(Message(st, 0).Text(), "d");
  SetupState other;
  ASSERT_EQ(Load(other, {"Deutsch", "english"}, {{"a", "b"}}), 0);
  // With no exact "English" the first language is used.
  EXPECT_EQ(other.languages.current, 0);  // compared with case
  SetLanguage(other, 1);
  EXPECT_STREQ(Message(other, 0).Text(), "b");
}

TEST(LanguageTable, LineBreaksBecomeCrLf) {
  SetupState st;
  // Both "\n" and "\n\r" become "\r\n", while a lone "\r" stays. Pairs are taken from the left, so
  // "\n\r\n\r" gives two breaks, and in "\r\n\r\n" the middle "\n\r" is not mistaken for a
  // reversed pair.
  ASSERT_EQ(Load(st, {"English"}, {{"A\nB"}, {"A\n\rB"}, {"A\r\nB"}, {"\n\n"}, {"A\rB\n"}, {"A\r\n\r\nB"}, {"\n\r\n\r"}}), 0);
  EXPECT_STREQ(Message(st, 0).Text(), "A\r\nB");
  EXPECT_STREQ(Message(st, 1).Text(), "A\r\nB");
  EXPECT_STREQ(Message(st, 2).Text(), "A\r\nB");
  EXPECT_STREQ(Message(st, 3).Text(), "\r\n\r\n");
  EXPECT_STREQ(Message(st, 4).Text(), "A\rB\r\n");
  EXPECT_STREQ(Message(st, 5).Text(), "A\r\n\r\nB");  // pairs already there stay, blank lines too
  EXPECT_STREQ(Message(st, 6).Text(), "\r\n\r\n");
}

TEST(LanguageTable, PlaceholdersAndMissingMessages) {
  SetupState st;
  st.windowsFolder = "C:\\Windows";
  st.windowsFolderWide = String::FromW(u"C:\\Windows");
  st.productName = "Tool";
  st.productNameWide = String::FromW(u"Tool");
  st.productDescription = "The Tool";
  // The placeholders are found whatever their case: <PRODUCT>, <os> and <Description> are all
  // filled.
  ASSERT_EQ(Load(st, {"English"}, {{"Install <PRODUCT> into <os>"}, {"<Description>!"}, {""}}), 0);
  EXPECT_STREQ(Message(st, 0).Text(), "Install Tool into C:\\Windows");
  EXPECT_STREQ(Message(st, 1).Text(), "The Tool!");
  String copy = MessageCopy(st, 0);
  EXPECT_TRUE(copy.EqualsW(u"Install Tool into C:\\Windows"));
  EXPECT_TRUE(Message(st, 2).IsEmpty());
  EXPECT_TRUE(Message(st, 3).IsEmpty());   // = M
  EXPECT_TRUE(Message(st, -1).IsEmpty());
  EXPECT_TRUE(MessageCopy(st, 3).IsEmpty());
  // The call is accepted, but every lookup then gives an empty text instead of reading outside the
  // table.
  SetLanguage(st, 5);  // no such language
  EXPECT_TRUE(Message(st, 0).IsEmpty());
}

TEST(LanguageTable, CountsAreChecked) {
  struct Case {
    int languages;
    int32_t messages;
    int code;
  } const cases[] = {{0, 1, 30}, {201, 1, 30}, {1, 0, 31}, {1, 10001, 31}, {1, -1, 31}};
  // Only the two counts are written, so they must be rejected before any name or text is needed.
  for (const Case& c : cases) {
    Writer w;
    w.U8(uint8_t(c.languages)).I32(c.messages);
    PackageReader r(w.b.data(), w.b.size());
    SetupState st;
    EXPECT_EQ(LoadLanguageTable(r, st.languages), c.code) << c.languages << " " << c.messages;
  }
  // Valid counts, but the texts are missing: the table stops at the end.
  Writer w;
  // The highest counts allowed promise 200 * 10000 texts, but only one name follows.
  w.U8(200).I32(10000).Text("English");
  PackageReader r(w.b.data(), w.b.size());
  SetupState st;
  EXPECT_EQ(LoadLanguageTable(r, st.languages), 32);
}

TEST(LanguageTable, SetMessageGrowsTheFirstLanguage) {
  SetupState st;
  // Works without a loaded table: the list grows to reach 999, and the gaps are empty. Index 10000
  // is beyond the limit and is ignored.
  SetMessage(st, 999, String("Header"));
  EXPECT_STREQ(Message(st, 999).Text(), "Header");
  EXPECT_TRUE(Message(st, 998).IsEmpty());
  SetMessage(st, 10000, String("ignored"));
  EXPECT_TRUE(Message(st, 10000).IsEmpty());
  ASSERT_EQ(Load(st, {"Deutsch", "English"}, {{"de", "en"}}), 0);
  SetMessage(st, 0, String("neu"));
  // English is current after the load, yet SetMessage wrote to the first language, so the new text
  // appears only after switching to it.
  SetLanguage(st, 0);
  EXPECT_STREQ(Message(st, 0).Text(), "neu");
}

TEST(CorruptPackageText, PackageMessageOrBuiltIn) {
  SetupState st;
  String builtIn = CorruptPackageText(st, 47);
  EXPECT_TRUE(builtIn.StartsWith("This installation program is corrupt."));
  EXPECT_TRUE(builtIn.EndsWith("\r\n\r\nError code: 47"));
  // Fourteen rows, so that message 13 exists but is empty and the built-in text still applies.
  ASSERT_EQ(Load(st, {"English"}, std::vector<std::vector<std::string>>(14, {""})), 0);
  EXPECT_TRUE(CorruptPackageText(st, 5).EndsWith("Error code: 5"));  // message 13 empty
  SetMessage(st, 13, String("Damaged (%d) %s 100%%"));
  // Only %d has an argument, the code; %s stays, and "%%" becomes one percent sign.
  EXPECT_STREQ(CorruptPackageText(st, 62).Text(), "Damaged (62) %s 100%");
}

// An argument is used up only by a matching conversion. In "%d then %s" the first argument is a
// text, so %d stays and the same argument fills %s.
TEST(FillMessage, FillsOnlyWhatFitsInOrder) {
  const MessageArg args[] = {MessageArg::Text(W(u"Prod")), MessageArg::Char(u'D'), MessageArg::Number(64)};
  const struct {
    const char16_t* format;
    int count;
    const char16_t* filled;
  } cases[] = {
      {u"%s on %c: %d-bit", 3, u"Prod on D: 64-bit"},
      {u"%s %s", 1, u"Prod %s"},              // no argument left
      {u"%d then %s", 3, u"%d then Prod"},     // a number is not a text
      {u"100%% %-10s|", 1, u"100% Prod|"},     // flags and width are dropped
      {u"ends in %", 3, u"ends in %"},
      {u"%x %s", 1, u"%x Prod"},
  };
  for (const auto& c : cases) EXPECT_EQ(U(FillMessage(W(c.format), args, c.count)), c.filled) << U(W(c.format)).size();
}

TEST(LanguageTable, PreselectsTheLanguageOfTheLocale) {
  Vector<String> names;
  for (const char* n : {"Fran\xE7" "ais", "English (UK)", "Deutsch", "English", "Espa\xF1ol (Mexico)"}) names.Append(String(n));
  const struct {
    const char16_t* native;
    const char16_t* english;
    int32_t chosen;
  } cases[] = {
      {u"Deutsch", u"German", 2},                     // the package names it in its own language
      {u"English", u"English", 1},                    // the first English one, though not exactly "English"
      {u"fran\u00e7ais (France)", u"French", 0},      // a 1252 letter, another case, the country cut off
      {u"espa\u00f1ol", u"Spanish", 4},
      {u"\u0440\u0443\u0441\u0441\u043a\u0438\u0439", u"Russian", 1},  // none for Russian: English
      {u"", u"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(PreselectedLanguage(names, W(c.native), W(c.english)), c.chosen) << U(W(c.english)).size();
  Vector<String> noEnglish;
  noEnglish.Append(String("Deutsch"));
  noEnglish.Append(String("Italiano"));
  Vector<String> byEnglishName;
  byEnglishName.Append(String("Deutsch"));
  byEnglishName.Append(String("Japanese"));
  EXPECT_EQ(PreselectedLanguage(noEnglish, W(u"\u65e5\u672c\u8a9e"), W(u"Japanese")), 0);
  EXPECT_EQ(PreselectedLanguage(byEnglishName, W(u"\u65e5\u672c\u8a9e"), W(u"Japanese")), 1);
}

TEST(LanguageTable, TextsAreWesternEuropeanOnEveryCodePage) {
  SetupState st;
  st.productNameWide = W(u"Tool");
  ASSERT_EQ(Load(st, {"Deutsch"}, {{"Schlie\xDF" "en \x84\xC4nderungen\x93 <product> \x80"}}), 0);
  EXPECT_EQ(U(MessageCopy(st, 0)), u"Schlie\u00dfen \u201e\u00c4nderungen\u201c Tool \u20ac");
}
