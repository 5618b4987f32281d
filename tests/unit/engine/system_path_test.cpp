// The Path edits over the value's text: the folder goes in once, never into
// an empty Path, and comes out again without leaving a stray separator.
#include <gtest/gtest.h>

#include <string>

#include "engine/system_path.h"

namespace {

const char16_t kFolder[] = u"C:\\Program Files\\Tool";

String W(const std::u16string& text) {
  String s;
  s.AssignW(text.c_str(), int32_t(text.size()));
  return s;
}

std::u16string Text(const String& s) { return std::u16string(s.TextW(), size_t(s.LengthW())); }

// One Path text with both edits applied to it separately; removed is derived from before, not from
// added.
struct Case {
  const char* what;
  std::u16string before;
  std::u16string added;    // the value after adding kFolder to `before`
  std::u16string removed;  // the value after removing kFolder from `before`
};

TEST(SystemPath, AddsOnceAndRemovesWithoutAStraySeparator) {
  const std::u16string f = kFolder;
  const std::u16string other = u"C:\\Windows";
  // Long enough to show that neither edit cuts a long Path short.
  const std::u16string longer(4000, u'x');
  const Case cases[] = {
      {"empty", u"", u"", u""},
      {"without a final separator", other, other + u";" + f, other},
      {"with a final separator", other + u";", other + u";" + f, other + u";"},
      {"as the last element", other + u";" + f, other + u";" + f, other},
      {"as the last element with a separator", other + u";" + f + u";", other + u";" + f + u";", other + u";"},
      {"in the middle", other + u";" + f + u";D:\\Bin", other + u";" + f + u";D:\\Bin", other + u";D:\\Bin"},
      {"first, in another case", u"c:\\program files\\TOOL;" + other, u"c:\\program files\\TOOL;" + other, other},
      {"alone", f, f, u""},
      {"a longer folder of the same start", other + u";" + f + u"s", other + u";" + f + u"s;" + f,
       other + u";" + f + u"s"},
      {"4,000 characters", u"C:\\" + longer, u"C:\\" + longer + u";" + f, u"C:\\" + longer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    String value = W(c.before);
    // The return value must say whether the text changed, so the expected answer is worked out
    // from the two texts. A folder already there, even in another case, gives false.
    EXPECT_EQ(AddPathEntry(value, W(f)), c.added != c.before);
    EXPECT_EQ(Text(value), c.added);
    // Starts again from the original text, so that removal is also tried where the folder was
    // never added.
    value = W(c.before);
    EXPECT_EQ(RemovePathEntry(value, W(f)), c.removed != c.before);
    // Removal takes one separator along with the folder: "A;F;B" becomes "A;B", while "A;F;" keeps
    // the final one as "A;".
    EXPECT_EQ(Text(value), c.removed);
  }
}

TEST(SystemPath, InstallingTwiceThenUninstallingRestoresThePath) {
  const std::u16string before = u"C:\\Windows;C:\\Windows\\System32";
  String value = W(before);
  EXPECT_TRUE(AddPathEntry(value, W(kFolder)));
  // The second call must add nothing; otherwise the single removal below would leave a copy
  // behind.
  EXPECT_FALSE(AddPathEntry(value, W(kFolder)));
  EXPECT_TRUE(RemovePathEntry(value, W(kFolder)));
  EXPECT_EQ(Text(value), before);
  EXPECT_FALSE(RemovePathEntry(value, W(kFolder)));
}

}  // namespace
