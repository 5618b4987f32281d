// Uninstall.DAT: the text the installation writes, and what the uninstaller
// reads back from it, also from files edited or damaged by hand.
#include "uninstall/uninstall_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file_rules.h"

namespace {

// The length goes along, so a NUL inside the text does not cut the comparison short; a null Data()
// becomes an empty string.
std::string Std(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

// Copies the fields of one line into standard strings, so that the whole split can be compared at
// once, count included.
std::vector<std::string> Fields(const char* line) {
  std::vector<std::string> out;
  Vector<String> fields = SplitCommaFields(String(line));
  for (int32_t i = 0; i < fields.Count(); ++i) out.push_back(Std(fields[i]));
  return out;
}

void Item(UninstallData& d, uint8_t kind, const char* path) {
  SetupState::UninstallItem& item = d.items.AppendNew();
  item.kind = kind;
  item.path = path;
}

// Fills the optional sections that the round trip covers and adds two entries that must not reach
// the file: a program to close before installing and a deletion with flags 0x4. Some texts hold
// commas, quotes or a line break, so the writer has to quote them and the reader has to undo it.
UninstallData Sample() {
  UninstallData d;
  Item(d, kUninstallFolder, "C:\\App");
  Item(d, kUninstallFile, "C:\\App\\app.exe");
  Item(d, kUninstallRegistry, "\\HKLM\\Software\\App\\Dir");
  for (int i = 0; i < kUninstallMessageCount; ++i) d.messages[i].AppendFormat("Message %d", kUninstallMessageNumbers[i]);
  // Replaces the text of the first number, 10, with one that takes two lines in the file.
  d.messages[0] = "Two\r\nlines";
  d.progressTitle = "Removing App";
  ProgramToClose& p = d.autoClose.AppendNew();
  p.windowClass = "AppWindow";
  p.windowTitle = "*App, the \"best\"";
  p.displayName = "App";
  p.action = kAskTheUser;
  p.when = kCloseBeforeUninstalling;
  ProgramToClose& onlyInstalling = d.autoClose.AppendNew();
  onlyInstalling.windowClass = "Other";
  onlyInstalling.when = kCloseBeforeInstalling;
  d.associations.AppendNew() = AssociationEntry{".app", "App.Document", "open"};
  d.registry2.Append(String("HKCU,Software\\App,Key"));
  DeletionRecord& del = d.conditionalDeletes.AppendNew();
  del.path = "C:\\App\\old, one.txt";
  del.condition = 2;
  del.value = "2020/1/01 0:00:00";
  del.flags = 0x8;
  DeletionRecord& installing = d.conditionalDeletes.AppendNew();
  installing.path = "C:\\App\\tmp.txt";
  installing.flags = 0x4;
  return d;
}

}  // namespace

// A separator, tab, quote, line break, outer blank or leading apostrophe puts the field in quotes,
// and quotes inside are doubled; a blank between words does not.
TEST(CommaFields, QuotesOnlyWhatNeedsItAndReadsBack) {
  struct Case {
    const char* field;
    const char* written;
  } const cases[] = {
      {"plain", "plain"},        {"a,b", "\"a,b\""},       {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a;b", "\"a;b\""},        {"a|b", "\"a|b\""},       {"tab\there", "\"tab\there\""},
      {" lead", "\" lead\""},    {"trail ", "\"trail \""}, {"'quote", "\"'quote\""},
      {"", ""},                  {"in side", "in side"},   {"line\r\nbreak", "\"line\r\nbreak\""},
  };
  for (const Case& c : cases) {
    Vector<String> one;
    one.Append(String(c.field));
    String written = JoinCommaFields(one);
    EXPECT_EQ(Std(written), c.written);
    // The text must come back as exactly one field, so a comma inside the quotes may not split it.
    EXPECT_EQ(Fields(written.Text()), std::vector<std::string>{c.field}) << c.field;
  }
  // The reader trims spaces around fields and keeps empty ones.
  EXPECT_EQ(Fields(" a , \"b, c\" ,,d "), (std::vector<std::string>{"a", "b, c", "", "d"}));
  // An empty line is one empty field, not zero fields.
  EXPECT_EQ(Fields(""), std::vector<std::string>{""});
}

TEST(UninstallDataText, ItemsStringsAndSectionsInTheirOrder) {
  String text = UninstallDataText(Sample());
  std::string expected =
      "~C:\\App\r\nC:\\App\\app.exe\r\n!\\HKLM\\Software\\App\\Dir\r\n"
      "\r\n\r\n[Strings]\r\n~10\r\nTwo\r\nlines\r\n";
  // Must hold before going on, because the remainder is cut off at the length of this prefix.
  ASSERT_EQ(Std(text).substr(0, expected.size()), expected);
  std::string rest = Std(text).substr(expected.size());
  // Position 0 means that message 15 follows directly on the two lines of message 10.
  EXPECT_EQ(rest.find("~15\r\nMessage 15\r\n"), 0u);
  EXPECT_NE(rest.find("~101\r\nMessage 101\r\n~999\r\nRemoving App\r\n"), std::string::npos);
  // Only what the uninstallation needs, each section once, in the fixed order.
  std::string sections = rest.substr(rest.find("Removing App\r\n") + 14);
  // The whole remainder is compared, so the program of class Other or the deletion of tmp.txt
  // would show up here. The 14 characters skipped above are the title and its CR LF. The 2 after
  // App is the action; the time of closing gets no field.
  EXPECT_EQ(sections,
            "\r\n\r\n[AutoClose]\r\nAppWindow,\"*App, the \"\"best\"\"\",App,2\r\n"
            "\r\n\r\n[Associations]\r\n.app~!~App.Document~!~open\r\n"
            "\r\n\r\n[Registry2]\r\nHKCU,Software\\App,Key\r\n"
            "\r\n\r\n[ConditionalDelete]\r\n\"C:\\App\\old, one.txt\",2,2020/1/01 0:00:00,8\r\n");
  // Without optional sections the file ends with the title line.
  UninstallData bare;
  std::string bareText = Std(UninstallDataText(bare));
  // An empty title still gets its line: "~999", its break and the break of the empty text make 8
  // characters.
  EXPECT_EQ(bareText.substr(bareText.size() - 8), "~999\r\n\r\n");
}

TEST(ReadUninstallData, ReadsBackWhatWasWritten) {
  String text = UninstallDataText(Sample());
  UninstallData d;
  // The reader puts the messages into this table, while UninstallDataText takes them from
  // d.messages; they are therefore copied across before the second write.
  LanguageTable messages;
  ReadUninstallData(text.Data(), text.Length(), d, messages);
  ASSERT_EQ(d.items.Count(), 3);
  EXPECT_EQ(d.items[0].kind, kUninstallFolder);
  EXPECT_EQ(Std(d.items[0].path), "C:\\App");
  EXPECT_EQ(d.items[2].kind, kUninstallRegistry);
  EXPECT_EQ(Std(d.items[2].path), "\\HKLM\\Software\\App\\Dir");
  ASSERT_NE(StoredMessage(messages, 10), nullptr);
  EXPECT_EQ(Std(*StoredMessage(messages, 10)), "Two\r\nlines");  // inner line breaks stay
  EXPECT_EQ(Std(*StoredMessage(messages, 101)), "Message 101");
  EXPECT_EQ(Std(d.progressTitle), "Removing App");
  // One, since the sample's second program was left out on writing.
  ASSERT_EQ(d.autoClose.Count(), 1);
  EXPECT_EQ(Std(d.autoClose[0].windowTitle), "*App, the \"best\"");
  EXPECT_EQ(d.autoClose[0].action, kAskTheUser);
  ASSERT_EQ(d.associations.Count(), 1);
  EXPECT_EQ(Std(d.associations[0].verb), "open");
  ASSERT_EQ(d.conditionalDeletes.Count(), 1);
  EXPECT_EQ(Std(d.conditionalDeletes[0].path), "C:\\App\\old, one.txt");
  EXPECT_EQ(d.conditionalDeletes[0].condition, 2);
  EXPECT_EQ(d.conditionalDeletes[0].flags, 8);
  // What was read writes the same file again.
  for (int i = 0; i < kUninstallMessageCount; ++i) d.messages[i] = *StoredMessage(messages, kUninstallMessageNumbers[i]);
  // Comparing the full text also covers what has no check of its own above, such as the Registry2
  // line.
  EXPECT_EQ(Std(UninstallDataText(d)), Std(text));
}

TEST(ReadUninstallData, HandEditedFilesAreReadLineByLine) {
  const char file[] =
      "  C:\\App\\a.txt  \n"             // blanks trimmed, a lone LF ends a line
      "~C:\\App\n\r"                    // LF CR is one break
      "C:\\App\\b.txt\r"                // a lone CR ends one too
      "[Strings]\r\n"
      "stray line\r\n"                   // not a message: ignored
      "~0\r\nnot kept\r\n"               // outside 1..1000
      "~1001\r\nnot kept either\r\n"
      "~abc\r\n"
      "~20\r\nFirst\r\n  indented second  \r\n\r\n"
      "[Strings] and more\r\n"           // a header as a prefix ends the message
      "~999\r\nTitle\r\n"
      "[Associations]\r\n"
      ".a~!~A.File~!~open\r\n"
      ".b~!~~!~open\r\n"                 // an empty part: dropped
      ".c~!~C.File\r\n"                  // one separator: dropped
      "[autoclose]\r\n"                  // headers are compared with case: an association line
      "[AutoClose]\r\n"
      "W,T,N\r\n"                        // three fields: dropped
      "W,T,N,1\r\n"
      "[ConditionalDelete]\r\n"
      "p,4,100,8\r\n"
      "p,x,100\r\n"
      "[Unknown]\r\n"
      "[MSI]\r\n\"C:\\x.msi\",3\r\n";
  UninstallData d;
  LanguageTable messages;
  // The size less one leaves out the literal's closing NUL, which is no part of the file.
  ReadUninstallData(file, int32_t(sizeof file - 1), d, messages);
  ASSERT_EQ(d.items.Count(), 3);
  EXPECT_EQ(Std(d.items[0].path), "C:\\App\\a.txt");
  EXPECT_EQ(d.items[1].kind, kUninstallFolder);
  EXPECT_EQ(Std(d.items[2].path), "C:\\App\\b.txt");
  // 1000 is still a valid number, so its absence shows that the text of ~1001 was dropped and not
  // moved to the end of the range.
  EXPECT_EQ(StoredMessage(messages, 1000), nullptr);
  // Indentation inside a message stays, while the blanks and the empty line at its end are cut.
  EXPECT_EQ(Std(*StoredMessage(messages, 20)), "First\r\n  indented second");
  EXPECT_EQ(Std(d.progressTitle), "Title");
  // Of the four lines in the section only .a has three filled parts; "[autoclose]" has no
  // separator at all.
  ASSERT_EQ(d.associations.Count(), 1);
  EXPECT_EQ(Std(d.associations[0].fileType), "A.File");
  ASSERT_EQ(d.autoClose.Count(), 1);
  // The 1 in the fourth field is the action.
  EXPECT_EQ(d.autoClose[0].action, kQuitRequest);
  ASSERT_EQ(d.conditionalDeletes.Count(), 1);
  EXPECT_EQ(d.conditionalDeletes[0].condition, 4);
  // An unknown header is a line of the section it stands in (here one of
  // too few fields).
  ASSERT_EQ(d.msi.Count(), 1);
  // Lines of this section are kept as they stand, with their quotes and not split into fields.
  EXPECT_EQ(Std(d.msi[0]), "\"C:\\x.msi\",3");
}

TEST(ReadUninstallData, EmptyOrBinaryFilesGiveNothingToRemoveByMistake) {
  UninstallData d;
  LanguageTable messages;
  // A null pointer with length 0 is valid input and adds nothing.
  ReadUninstallData(nullptr, 0, d, messages);
  EXPECT_TRUE(d.items.IsEmpty());
  const char binary[] = "\x00\x01\xFF\r\n[Strings]\r\n~10";
  // The length comes from the array, because counting up to the first NUL would give 0 and hide
  // the rest of the bytes.
  ReadUninstallData(binary, int32_t(sizeof binary - 1), d, messages);
  EXPECT_TRUE(d.items.IsEmpty());  // a line with a NUL names no file
  // A number line at the very end, without a break or text, still stores a message, which is empty
  // rather than absent.
  EXPECT_EQ(Std(*StoredMessage(messages, 10)), "");
}

namespace {

// What a reinstallation passes on: the folders of the earlier record's head,
// nothing of its sections, whatever else the head holds.
TEST(RecordedFolders, OnlyTheHeadsFolders) {
  const char text[] =
      "~C:\\Prog\\Tool\r\nC:\\Prog\\Tool\\a.txt\r\n~C:\\Prog\\Tool\\docs\r\n!\\HKLM\\Software\\X\\Y\r\n\r\n"
      "~C:\\Prog\\Tool\\deep\\er\r\n[Strings]\r\n~1\r\n~C:\\not a folder\r\n[Registry]\r\n~C:\\neither\r\n";
  const Vector<String> folders = RecordedFolders(text, int32_t(sizeof text - 1));
  std::vector<std::string> got;
  for (int32_t i = 0; i < folders.Count(); ++i) got.push_back(Std(folders[i]));
  EXPECT_EQ(got, (std::vector<std::string>{"C:\\Prog\\Tool", "C:\\Prog\\Tool\\docs", "C:\\Prog\\Tool\\deep\\er"}));
  EXPECT_EQ(RecordedFolders(nullptr, 0).Count(), 0);
  EXPECT_EQ(RecordedFolders("[Strings]\r\n~C:\\x\r\n", 13).Count(), 0);
}

}  // namespace
