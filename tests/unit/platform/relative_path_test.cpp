// Relative paths against a base, in both text forms.
#include <gtest/gtest.h>

#include "platform/relative_path.h"

namespace {

struct Case {
  const char* path;
  const char* base;
  bool allowRelativeBase;
  bool resolved;
  const char* result;  // the path afterwards
};

TEST(RelativePath, Resolve) {
  const Case cases[] = {
      {"file.txt", "C:\\dir", false, true, "C:\\dir\\file.txt"},
      {" file.txt ", " C:\\dir\\ ", false, true, "C:\\dir\\file.txt"},  // both trimmed
      {"..\\x", "C:\\a\\b", false, true, "C:\\a\\x"},
      {"..\\..\\x", "C:\\a\\b\\", false, true, "C:\\x"},
      {"..\\..\\..\\x", "C:\\a\\b", false, true, "C:\\..\\x"},  // the drive root cannot be left
      {"..\\x", "\\\\srv\\share", false, true, "\\\\srv\\x"},
      {"\\x\\y", "D:\\a\\b", false, true, "D:\\x\\y"},  // rooted: the base's drive
      {"\\x", "\\\\srv\\share", false, false, "\\x"},  // no drive to lend
      {"E:name", "D:\\a\\b", false, true, "E:\\a\\b\\name"},  // drive-relative
      {"E:name", "D:\\", false, true, "E:\\name"},
      {"E:\\abs", "D:\\a", false, false, "E:\\abs"},
      {"1:x", "D:\\a", false, false, "1:x"},
      {"\\\\srv\\f", "D:\\a", false, false, "\\\\srv\\f"},
      {"|\\\\srv\\f", "D:\\a", false, false, "|\\\\srv\\f"},
      {"x", "rel\\dir", false, false, "x"},
      {"x", "rel\\dir", true, true, "rel\\dir\\x"},
      {"..\\x", "rel", true, true, "rel\\..\\x"},  // nothing to remove from a bare name
      {"x", "\\root", false, true, "\\root\\x"},
      {"", "C:\\dir", false, false, ""},
      {"   ", "C:\\dir", false, false, "   "},
      {"x", "  ", false, false, "x"},
      // The UTF-8 mark: both in one form, and the mark on the result.
      {"|\xC3\xA9.txt", "|C:\\d\xC3\xA9", false, true, "|C:\\d\xC3\xA9\\\xC3\xA9.txt"},
      {"\xE9.txt", "|C:\\d", false, true, "|C:\\d\\\xC3\xA9.txt"},    // ANSI path made UTF-8
      {"|\xC3\xA9.txt", "C:\\\xE9", false, true, "|C:\\\xC3\xA9\\\xC3\xA9.txt"},  // ANSI base made UTF-8
      {"|..\\x", "|C:\\a\\b", false, true, "|C:\\a\\x"},
  };
  for (const Case& c : cases) {
    String path(c.path);
    EXPECT_EQ(c.resolved, ResolveRelativePath(path, String(c.base), c.allowRelativeBase))
        << "'" << c.path << "' on '" << c.base << "'";
    EXPECT_STREQ(c.result, path.Text()) << "'" << c.path << "' on '" << c.base << "'";
  }
}

TEST(RelativePath, ResolveWide) {
  String path = String::FromW(u"..\\\u65e5.txt");
  ASSERT_TRUE(ResolveRelativePathW(path, String::FromW(u"C:\\\u00e9\\b"), false));
  EXPECT_TRUE(path.EqualsW(u"C:\\\u00e9\\\u65e5.txt"));
  String absolute = String::FromW(u"C:\\\u65e5");
  EXPECT_FALSE(ResolveRelativePathW(absolute, String::FromW(u"D:\\a"), false));
  EXPECT_TRUE(absolute.EqualsW(u"C:\\\u65e5"));
}

}  // namespace
