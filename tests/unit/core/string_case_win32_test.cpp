// Case and letters from user32 once InitCharFunctions has found it.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/char_class.h"
#include "core/string.h"

namespace {

class StringCaseWin32 : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The library has to be in the process before InitCharFunctions looks for it.
    LoadLibraryW(L"user32.dll");  // the engine has it loaded already
    InitCharFunctions();
  }
};

TEST_F(StringCaseWin32, SystemCaseBeyondLatin1) {
  // U+0101 and U+0391 lie outside Latin-1, so these mappings depend on the system's functions.
  EXPECT_EQ(0x100, ToUpperW(0x101));
  EXPECT_EQ(0x3B1, ToLowerW(0x391));
  EXPECT_EQ(u'A', ToUpperW(u'a'));
  EXPECT_TRUE(IsLetterW(0xE9));
  // An ideograph counts as a letter although it has no case.
  EXPECT_TRUE(IsLetterW(0x4E00));
  EXPECT_FALSE(IsLetterW(u'7'));
  EXPECT_TRUE(IsUpperW(0x391));
  EXPECT_TRUE(IsLowerW(0x3B1));
  EXPECT_FALSE(IsLowerW(0x391));
  String s = String::FromW(u"stra\u00dfe \u0101\u03b1z");
  s.MakeUpperW();
  EXPECT_TRUE(s.EqualsW(u"STRA\u00dfE \u0100\u0391Z"));  // one unit at a time: no SS
  s.MakeLowerW();
  EXPECT_TRUE(s.EqualsW(u"stra\u00dfe \u0101\u03b1z"));
}

TEST_F(StringCaseWin32, WholeWordsUseTheSystemsLetters) {
  String s = String::FromW(u"\u00e9ab ab");
  // The first ab, at index 1, follows an accented e. Since that is a letter here, the match is not
  // a whole word, and the one at index 4 is found.
  EXPECT_EQ(4, s.FindW(u"ab", 0, kFindWholeWord));
}

TEST_F(StringCaseWin32, InvariantComparisonIgnoresCaseOfEveryScript) {
  EXPECT_TRUE(String::FromW(u"\u0391\u0392\u0393").EqualsIW(u"\u03b1\u03b2\u03b3"));
  EXPECT_FALSE(String::FromW(u"\u0391\u0392").EqualsIW(u"\u03b1\u03b3"));
  // The search folds Greek as well; the match starts after the x and the space.
  EXPECT_EQ(2, String::FromW(u"x \u0394\u0395").FindW(u"\u03b4\u03b5", 0, kFindIgnoreCase));
}

}  // namespace
