/*
 * Checks how a record's class and title patterns are compared with a window's: a pattern after a
 * star is looked up inside the text with case ignored, and a plain one must equal the whole name.
 */
#include "engine/programs_to_close.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramsToClose, PatternsOfClassAndTitle) {
  EXPECT_TRUE(NamePatternMatches(String("*note"), String("Untitled - NOTEPAD")));
  EXPECT_FALSE(NamePatternMatches(String("*pad+"), String("Notepad")));
  EXPECT_TRUE(NamePatternMatches(String("Notepad"), String("Notepad")));
  EXPECT_FALSE(NamePatternMatches(String("Notepad"), String("notepad")));  // whole names keep case
  EXPECT_TRUE(NamePatternMatches(String("*"), String("anything")));

  ProgramToClose record;
  EXPECT_FALSE(ProgramMatchesWindow(record, String("Cls"), String("Title")));  // no pattern at all
  record.windowClass = "Cls";
  // The class pattern alone is enough; a title pattern left empty is not compared.
  EXPECT_TRUE(ProgramMatchesWindow(record, String("Cls"), String("any title")));
  record.windowTitle = "*product";
  EXPECT_TRUE(ProgramMatchesWindow(record, String("Cls"), String("My Product 2")));
  EXPECT_FALSE(ProgramMatchesWindow(record, String("Cls"), String("Other")));
  EXPECT_FALSE(ProgramMatchesWindow(record, String("Other"), String("My Product 2")));
}

}  // namespace
