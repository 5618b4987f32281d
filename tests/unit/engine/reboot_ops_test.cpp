/*
 * Runs the parts of the restart code that work on text and memory: entries put into wininit.ini
 * text, the condition that decides whether a file is deleted, and the byte form of the pending
 * rename list. The rename tests build values from UTF-16 literals, parse them into source and
 * destination pairs, and compare or filter those pairs. Recycling is replaced by a function that
 * notes paths in a global, so a test can see which files would go.
 */
#include "engine/reboot_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The new line goes directly under the section header, which is found whatever its case. Without a
// section one is added at the end, after a line break only if the text lacks one: "[boot]\n" gets
// none, "x=1" gets "\r\n".
TEST(WininitText, NewEntryBecomesFirstOfRenameSection) {
  struct Case {
    const char* before;
    const char* name;
    const char* value;
    const char* after;
  } cases[] = {
      {"", "NUL", "C:\\A.TXT", "[rename]\r\nNUL=C:\\A.TXT"},
      {"[boot]\r\nx=1", "NUL", "C:\\A.TXT", "[boot]\r\nx=1\r\n[rename]\r\nNUL=C:\\A.TXT"},
      {"[boot]\n", "NUL", "C:\\A.TXT", "[boot]\n[rename]\r\nNUL=C:\\A.TXT"},
      {"[Rename]\r\nC:\\OLD=C:\\NEW\r\n", "NUL", "C:\\A.TXT", "[Rename]\r\nNUL=C:\\A.TXT\r\nC:\\OLD=C:\\NEW\r\n"},
      {"[boot]\r\n[RENAME]", "C:\\D.DLL", "C:\\VKT1.TMP", "[boot]\r\n[RENAME]\r\nC:\\D.DLL=C:\\VKT1.TMP"},
  };
  for (const Case& c : cases) {
    String text(c.before);
    EXPECT_TRUE(AddWininitRenameText(text, c.name, c.value)) << c.before;
    EXPECT_STREQ(c.after, text.Text()) << c.before;
  }
}

// Since each entry is put right under the header, the file lists them in reverse order of the
// calls: SECOND was added last and stands first.
TEST(WininitText, LaterEntriesGoBeforeEarlierOnes) {
  String text;
  ASSERT_TRUE(AddWininitRenameText(text, "NUL", "C:\\FIRST"));
  ASSERT_TRUE(AddWininitRenameText(text, "NUL", "C:\\SECOND"));
  EXPECT_STREQ("[rename]\r\nNUL=C:\\SECOND\r\nNUL=C:\\FIRST", text.Text());
}

TEST(WininitText, EmptyNameOrValueChangesNothing) {
  String text("[rename]\r\n");
  EXPECT_FALSE(AddWininitRenameText(text, "", "C:\\A"));
  EXPECT_FALSE(AddWininitRenameText(text, "NUL", ""));
  EXPECT_FALSE(AddWininitRenameText(text, nullptr, "C:\\A"));
  EXPECT_STREQ("[rename]\r\n", text.Text());
}

// The file is dated 5/17/2020 13:30 and holds 1024 bytes. Kind 1 wants the same date, 2 that date
// or later, 3 that date or earlier; 4 wants the same size, 5 at least and 6 at most that size.
// Kinds 0, 7 and 255 set no condition, so their value does not matter.
TEST(DeletionCondition, ComparesDatesSizesAndRejectsBadDates) {
  const FileDate written = {2020, 5, 17, 13, 30, 0};
  const int64_t size = 1024;
  struct Case {
    int kind;
    const char* value;
    DeletionVerdict verdict;
  } cases[] = {
      {0, "", kDeleteFile},
      {7, "anything", kDeleteFile},
      {255, "", kDeleteFile},
      // Without a time only the dates count.
      {1, "5/17/2020", kDeleteFile},
      {1, "5/17/2020 13:30", kDeleteFile},
      {1, "5/17/2020 13:31", kKeepFile},
      {1, "5/18/2020", kKeepFile},
      {2, "5/17/2020", kDeleteFile},
      {2, "5/16/2020 23:59", kDeleteFile},
      {2, "5/17/2020 13:31", kKeepFile},
      {2, "2020-05-18", kKeepFile},
      {3, "5/17/2020 13:30", kDeleteFile},
      {3, "May 18th, 2020", kDeleteFile},
      {3, "5/17/2020 13:29", kKeepFile},
      {3, "5/16/2020", kKeepFile},
      {1, "yesterday", kBadDeletionDate},
      {2, "", kBadDeletionDate},
      {3, "13/45/2020", kBadDeletionDate},
      {4, "1024", kDeleteFile},
      {4, "1023", kKeepFile},
      {5, "0", kDeleteFile},
      {5, "1024", kDeleteFile},
      {5, "1025", kKeepFile},
      {5, "-5", kDeleteFile},
      {6, "1024", kDeleteFile},
      {6, "1023", kKeepFile},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.verdict, CheckDeletionCondition(uint8_t(c.kind), c.value, written, size))
        << "kind " << c.kind << " value " << c.value;
}

// Text without a number counts as size 0, so it fits the empty file and not the one of 10 bytes.
TEST(DeletionCondition, SizeKindsNeverReadTheValueAsADate) {
  const FileDate written = {2020, 5, 17, 13, 30, 0};
  EXPECT_EQ(kKeepFile, CheckDeletionCondition(4, "not a number", written, 10));
  EXPECT_EQ(kDeleteFile, CheckDeletionCondition(4, "not a number", written, 0));
}

// Takes the array by reference so that its length comes from the type; a plain pointer would end
// at the first zero inside the value.
template <size_t N>
String Units(const char16_t (&text)[N]) {
  String s;
  s.AssignW(text, int32_t(N - 1));  // the literal's own final zero is not part of the value
  return s;
}

String Wide(const char16_t* text) {
  String s;
  s.AssignW(text);
  return s;
}

TEST(PendingRenames, ParsesPairsWithEmptyDestinationsAndWritesThemBack) {
  // Of the three zeros at the end, the first closes the second source, the next is its empty
  // destination and the last ends the list.
  String value = Units(u"\\??\\C:\\d\\VKT1.tmp\0!\\??\\C:\\d\\a.dll\0\\??\\C:\\d\\b.txt\0\0\0");
  Vector<PendingRename> pairs;
  ParsePendingRenames(value.Data(), value.Length(), pairs);
  ASSERT_EQ(2, pairs.Count());
  EXPECT_TRUE(pairs[0].source.EqualsW(u"\\??\\C:\\d\\VKT1.tmp"));
  EXPECT_TRUE(pairs[0].destination.EqualsW(u"!\\??\\C:\\d\\a.dll"));
  EXPECT_TRUE(pairs[1].source.EqualsW(u"\\??\\C:\\d\\b.txt"));
  EXPECT_TRUE(pairs[1].destination.IsEmpty());
  EXPECT_TRUE(PendingRenamesValue(pairs) == value);
}

TEST(PendingRenames, ToleratesEmptyAndUnterminatedValues) {
  Vector<PendingRename> pairs;
  ParsePendingRenames(nullptr, 0, pairs);
  EXPECT_EQ(0, pairs.Count());
  // One zero unit, two bytes: a list that holds nothing but its end.
  String empty = Units(u"\0");
  ParsePendingRenames(empty.Data(), empty.Length(), pairs);
  EXPECT_EQ(0, pairs.Count());
  // No final zeros at all; an odd byte is ignored.
  String cut = Units(u"\\??\\C:\\x\0\\??\\C:\\y");
  ParsePendingRenames(cut.Data(), cut.Length() + 1, pairs);
  ASSERT_EQ(1, pairs.Count());
  EXPECT_TRUE(pairs[0].destination.EqualsW(u"\\??\\C:\\y"));
  // A lone source is a deletion.
  String lone = Units(u"\\??\\C:\\x\0");
  // The vector still holds the pair from above; a count of 1 again shows that parsing replaces the
  // old content.
  ParsePendingRenames(lone.Data(), lone.Length(), pairs);
  ASSERT_EQ(1, pairs.Count());
  EXPECT_TRUE(pairs[0].destination.IsEmpty());
}

// The recycle callback has no context argument, so the paths it saw are kept here and have to be
// cleared before a run.
std::vector<std::u16string> gRecycled;
bool RecordRecycle(const wchar16* path) {
  gRecycled.push_back(path);
  return true;
}

PendingRename Pair(const char16_t* source, const char16_t* destination) {
  PendingRename pair;
  pair.source = Wide(source);
  pair.destination = Wide(destination);
  return pair;
}

TEST(PendingRenames, DropsMovesAndDeletionsOfOurFilesOnly) {
  LowerPathSet files;
  AddToPathSet(files, "C:\\App\\A.DLL");
  AddToPathSet(files, "c:\\app\\b.txt");
  AddToPathSetW(files, u"c:\\app\\\u00e4.dll");
  Vector<PendingRename> pairs;
  pairs.Append(Pair(u"\\??\\C:\\App\\VKT1.tmp", u"!\\??\\c:\\app\\a.dll"));  // ours: dropped
  pairs.Append(Pair(u"\\??\\C:\\App\\VKT2.tmp", u"!\\??\\C:\\App\\other.dll"));
  pairs.Append(Pair(u"\\??\\C:\\APP\\B.TXT", u""));  // ours: dropped
  pairs.Append(Pair(u"\\??\\C:\\App\\keep.txt", u""));
  pairs.Append(Pair(u"\\??\\", u""));  // names nothing: dropped
  pairs.Append(Pair(u"\\??\\C:\\App\\VKT3.tmp", u"!\\??\\C:\\App\\\u00c4.dll"));  // only ASCII is folded
  pairs.Append(Pair(u"\\??\\C:\\App\\a.dll", u"\\??\\C:\\App\\moved.dll"));  // a source in the set is no reason

  gRecycled.clear();
  String log;
  EXPECT_EQ(3, DropPendingRenames(pairs, files, &log, RecordRecycle));
  EXPECT_STREQ(
      "File \"c:\\app\\a.dll\" was removed from the list of pending moves.\r\n"
      "File \"C:\\APP\\B.TXT\" was removed from the list of pending deletions.\r\n"
      "File \"\" was removed from the list of pending deletions.\r\n",
      log.Text());
  // Only the source of a dropped move is recycled, as it is a leftover temporary file; the source
  // of a dropped deletion is left alone.
  EXPECT_EQ(std::vector<std::u16string>{u"C:\\App\\VKT1.tmp"}, gRecycled);
  ASSERT_EQ(4, pairs.Count());
  EXPECT_TRUE(pairs[0].destination.EqualsW(u"!\\??\\C:\\App\\other.dll"));
  EXPECT_TRUE(pairs[1].source.EqualsW(u"\\??\\C:\\App\\keep.txt"));
  EXPECT_TRUE(pairs[2].source.EqualsW(u"\\??\\C:\\App\\VKT3.tmp"));
  EXPECT_TRUE(pairs[3].destination.EqualsW(u"\\??\\C:\\App\\moved.dll"));

  // Without a log the same pairs go; nothing is left to drop the second time.
  EXPECT_EQ(0, DropPendingRenames(pairs, files, nullptr, RecordRecycle));
}

}  // namespace
