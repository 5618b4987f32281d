// Path text rules: validity, joins and splits, and the `|`-UTF-8 form. The
// ANSI code page is 1252 on the host and in our Wine prefix.
#include <gtest/gtest.h>

#include "core/path.h"

namespace {

// Takes the length from the String instead of looking for a terminator, so an embedded zero would
// not shorten the text under comparison.
std::u16string W(const String& s) { return std::u16string(s.TextW(), size_t(s.LengthW())); }

TEST(PathValidity, TableOfPaths) {
  // The three flags are the expected answers for the default character set, for kPathCharsWithStar
  // and for kFileSpecChars. A star passes the last two, a question mark only the last.
  struct Case {
    const char* path;
    bool plain, withStar, fileSpec;
  } cases[] = {
      {"C:\\a\\b.txt", true, true, true},
      {"\\\\server\\share\\a", true, true, true},  // the UNC pair is allowed
      {"C:\\a\\\\b", false, false, false},         // a doubled backslash is not
      {"C:\\\\a", false, false, false},
      {"C:\\a;b", false, false, false},
      {"C:\\*.txt", false, true, true},
      {"C:\\?.txt", false, false, true},
      {"C:\\a:b", false, false, false},            // a colon only after the drive
      {"1:\\a", false, false, false},              // and the drive is a letter
      {"C:", true, true, true},
      {"a/b", false, false, false},
      {"a<b", false, false, false},
      {"\"C:\\Program Files\\x\"", true, true, true},  // quotes around the whole path
      {"C:\\a\"b", false, false, false},
      {"|C:\\\xCE\xA9mega", true, true, true},     // the bar of the UTF-8 form
      {"C:\\a|b", false, false, false},
      {"", false, false, false},
      {"\"\"", false, false, false},
      {"relative\\name", true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.plain, IsValidPath(c.path)) << c.path;
    EXPECT_EQ(c.withStar, IsValidPath(c.path, kPathCharsWithStar)) << c.path;
    EXPECT_EQ(c.fileSpec, IsValidPath(c.path, kFileSpecChars)) << c.path;
  }
}

TEST(PathValidity, WideFormAndTrimming) {
  EXPECT_TRUE(IsValidPathW(u"C:\\\u03a9mega\\x"));
  EXPECT_FALSE(IsValidPathW(u"C:\\a\\\\b"));
  EXPECT_FALSE(IsValidPathW(u"|C:\\a"));  // no bar form in UTF-16
  EXPECT_TRUE(IsValidPathW(u"C:\\*.txt", kPathCharsWithStar));
  EXPECT_FALSE(IsValidPath("  C:\\a  "));  // white space is kept unless trimmed
  EXPECT_TRUE(IsValidPath("  C:\\a  ", kPathChars, true));
  // Nothing is left after trimming, and an empty path is not valid.
  EXPECT_FALSE(IsValidPath("   ", kPathChars, true));
  // The spaces have to go first; only then do the quotes enclose the whole path.
  EXPECT_TRUE(IsValidPathW(u" \"C:\\a\" ", kPathChars, true));
}

TEST(PathValidity, EntryNames) {
  // Three dots make an ordinary name; only the directory entries "." and ".." are refused. The
  // byte 0xE9 shows that names are not limited to ASCII.
  for (const char* good : {"a", "...", ".hidden", "a b.txt", "x\xE9"}) EXPECT_TRUE(IsValidEntryName(good)) << good;
  for (const char* bad : {"", ".", "..", "a*", "a?", "a:b", "a;b", "a|b", "a\"", "<", ">", "a/b"})
    EXPECT_FALSE(IsValidEntryName(bad)) << bad;
  EXPECT_FALSE(IsValidEntryNameW(u".."));
  EXPECT_TRUE(IsValidEntryNameW(u"\u03a9"));
}

TEST(PathShape, AbsoluteAndDrive) {
  // Leading spaces and the bar are passed over before the drive or the double backslash is looked
  // for.
  for (const char* yes : {"C:\\", "  c:\\x", "\\\\srv\\s", "|D:\\\xCE\xA9"}) EXPECT_TRUE(IsAbsolutePath(yes)) << yes;
  // A drive counts only with a backslash after the colon: C: and C:x depend on the current
  // directory of that drive, and \x on the current drive.
  for (const char* no : {"C:", "C:x", "\\x", "x\\y", "", "1:\\"}) EXPECT_FALSE(IsAbsolutePath(no)) << no;
  EXPECT_TRUE(IsAbsolutePathW(u"\\\\srv\\s"));
  EXPECT_FALSE(IsAbsolutePathW(u"|C:\\"));
  // The letter comes back in upper case.
  EXPECT_EQ('C', DriveLetter("c:\\x"));
  EXPECT_EQ('D', DriveLetter("|d:\\x"));
  // The second argument is the answer for a path without a drive letter, as for a share or a digit
  // before the colon.
  EXPECT_EQ('?', DriveLetter("\\\\srv\\s", '?'));
  EXPECT_EQ('?', DriveLetter("1:", '?'));
  EXPECT_EQ(u'E', DriveLetterW(u"e:", u'-'));
}

TEST(PathJoin, Table) {
  // Exactly one backslash ends up between two parts, whether neither, one or both of them bring
  // it. An empty part adds none, and neither does a bare drive, because C:b and C:\b name
  // different places.
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  } cases[] = {
      {"C:\\a", "b", "C:\\a\\b"},
      {"C:\\a\\", "b", "C:\\a\\b"},
      {"C:", "b", "C:b"},
      {"C:\\a\\", "\\b", "C:\\a\\b"},
      {"C:\\a", "\\b", "C:\\a\\b"},
      {"", "b", "b"},
      {"C:\\a", "", "C:\\a"},
      {"", "", ""},
      {"C:\\a", "b\\c.txt", "C:\\a\\b\\c.txt"},
      // The UTF-8 form wins; the ANSI part is carried over into it.
      {"|C:\\\xCE\xA9", "caf\xE9", "|C:\\\xCE\xA9\\caf\xC3\xA9"},
      {"C:\\caf\xE9", "|\xCE\xA9", "|C:\\caf\xC3\xA9\\\xCE\xA9"},
      {"|C:\\x\\", "|\\y", "|C:\\x\\y"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.joined, JoinPath(c.dir, c.name).Text()) << c.dir << " + " << c.name;
  EXPECT_EQ(u"C:\\\u03a9\\b", W(JoinPathW(u"C:\\\u03a9\\", u"b")));
  EXPECT_EQ(u"C:b", W(JoinPathW(u"C:", u"b")));
}

TEST(PathSplit, Table) {
  struct Case {
    const char* path;
    const char* name;
    const char* extension;
    const char* directory;
  } cases[] = {
      {"C:\\a\\b.txt", "b.txt", "txt", "C:\\a"},
      {"C:\\b.txt", "b.txt", "txt", "C:\\"},
      {"C:b.txt", "b.txt", "txt", "C:"},
      {"C:\\a.d\\b", "b", "", "C:\\a.d"},          // a dot before the last backslash
      {"C:\\a\\b.tar.gz", "b.tar.gz", "gz", "C:\\a"},
      {"name", "name", "", ""},
      {"\\x", "x", "", "\\"},
      {"C:\\a\\", "", "", "C:\\a"},
      {"\\\\srv\\share\\f", "f", "", "\\\\srv\\share"},
      {"C:\\a\\b;C:\\c\\d", "d", "", "C:\\a"},      // the directory ends before a `;`
      {"|C:\\\xCE\xA9\\f.x", "|f.x", "x", "|C:\\\xCE\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.name, FileNamePart(c.path).Text()) << c.path;
    EXPECT_STREQ(c.extension, ExtensionPart(c.path).Text()) << c.path;
    EXPECT_STREQ(c.directory, DirectoryPart(c.path).Text()) << c.path;
  }
  EXPECT_EQ(u"f.x", W(FileNamePartW(u"C:\\\u03a9\\f.x")));
  EXPECT_EQ(u"x", W(ExtensionPartW(u"C:\\\u03a9\\f.x")));
  EXPECT_EQ(u"C:\\\u03a9", W(DirectoryPartW(u"C:\\\u03a9\\f.x")));
  // The root keeps its backslash in the UTF-16 form as well.
  EXPECT_EQ(u"C:\\", W(DirectoryPartW(u"C:\\f")));
}

TEST(PathSplit, RemoveLastElement) {
  struct Case {
    const char* path;
    const char* after;  // nullptr: cannot be shortened
  } cases[] = {
      {"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:\\"},   {"C:\\a\\", "C:\\"},   {"C:\\", nullptr},
      {"\\\\srv\\s", "\\\\srv"}, {"\\\\srv", "\\\\"}, {"\\\\", nullptr}, {"\\a", "\\"},
      {"\\", nullptr},        {"name", nullptr},   {"a\\b", "a"},         {"|C:\\\xCE\xA9", "|C:\\"},
  };
  for (const Case& c : cases) {
    String path(c.path);
    EXPECT_EQ(c.after != nullptr, RemoveLastElement(path)) << c.path;
    // When the call returns false, the path must be left unchanged, so the text is then compared
    // with the original.
    EXPECT_STREQ(c.after ? c.after : c.path, path.Text()) << c.path;
  }
  String wide;
  wide.AssignW(u"C:\\\u03a9\\x");
  EXPECT_TRUE(RemoveLastElementW(wide));
  EXPECT_EQ(u"C:\\\u03a9", W(wide));
}

TEST(PathSplit, ExtensionsAndNames) {
  // The new extension may come with or without its dot, and an empty one removes the old dot too.
  // A dot in a directory name does not count: C:\a.d\b gets .log added at its end.
  struct Case {
    const char* path;
    const char* extension;
    const char* replaced;
  } cases[] = {
      {"C:\\a\\b.txt", "log", "C:\\a\\b.log"},
      {"C:\\a\\b.txt", ".log", "C:\\a\\b.log"},
      {"C:\\a\\b", "log", "C:\\a\\b.log"},
      {"C:\\a.d\\b", "log", "C:\\a.d\\b.log"},
      {"C:\\a\\b.txt", "", "C:\\a\\b"},
  };
  for (const Case& c : cases) {
    String path(c.path);
    ReplaceExtension(path, c.extension);
    EXPECT_STREQ(c.replaced, path.Text()) << c.path << " " << c.extension;
  }
  String path("C:\\a.d\\b.tar.gz");
  // Only the last extension goes, so b.tar.gz becomes b.tar.
  RemoveExtension(path);
  EXPECT_STREQ("C:\\a.d\\b.tar", path.Text());
  RemoveDirectoryPart(path);
  EXPECT_STREQ("b.tar", path.Text());
  String utf8("|C:\\\xCE\xA9\\f");
  RemoveDirectoryPart(utf8);
  // The bar is kept even though the remaining name is plain ASCII.
  EXPECT_STREQ("|f", utf8.Text());
  String wide;
  wide.AssignW(u"C:\\d\\\u03a9.txt");
  ReplaceExtensionW(wide, u".bak");
  EXPECT_EQ(u"C:\\d\\\u03a9.bak", W(wide));
  RemoveDirectoryPartW(wide);
  EXPECT_EQ(u"\u03a9.bak", W(wide));
}

TEST(PathForms, BarFormBothWays) {
  // Representable in code page 1252: plain ANSI, no bar.
  String ansi = PathFromWide(u"C:\\caf\u00e9\\\u20ac.txt");
  // Code page 1252 has the accented e at 0xE9 and the euro sign at 0x80, so each takes one byte.
  EXPECT_STREQ("C:\\caf\xE9\\\x80.txt", ansi.Text());
  // Not representable: the bar and UTF-8.
  String utf8 = PathFromWide(u"C:\\\u03a9mega");
  // The omega is not in the code page, so the whole path changes to UTF-8, where that letter is
  // the two bytes CE A9.
  EXPECT_STREQ("|C:\\\xCE\xA9mega", utf8.Text());
  // A character that would come back as "?" must not pass as ANSI.
  EXPECT_STREQ("|\xE6\x97\xA5?", PathFromWide(u"\u65e5?").Text());
  // An empty path gets no bar.
  EXPECT_STREQ("", PathFromWide(u"").Text());

  // One path in each form goes to UTF-16 and back. The same text must return, with the bar only
  // where it was before.
  for (const char* path : {"|C:\\\xCE\xA9mega", "C:\\caf\xE9"}) {
    String wide;
    ASSERT_TRUE(PathToWide(path, wide)) << path;
    EXPECT_STREQ(path, PathFromWide(wide.TextW()).Text());
  }
  String wide;
  ASSERT_TRUE(PathToWide("|C:\\\xCE\xA9mega", wide));
  // The bar marks the 8-bit form only and is not carried into the UTF-16 text.
  EXPECT_EQ(u"C:\\\u03a9mega", W(wide));
}

}  // namespace
