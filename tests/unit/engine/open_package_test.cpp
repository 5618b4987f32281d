/*
 * Takes the program's path from a command line: a blank line gives the second argument, and a name
 * without an extension gains ".EXE", quoted or not.
 */
#include "engine/open_package.h"

#include <gtest/gtest.h>

TEST(SelfPathFromCommandLine, FirstWordOrQuotedSegment) {
  struct Case {
    const char* line;
    const char* path;
  } const cases[] = {
      {"  ", "C:\\own.exe"},
      {"setup /a", "setup.EXE"},
      {"setup.exe /a", "setup.exe"},
      {"\"C:\\My Dir\\setup\" /u:\"x\"", "C:\\My Dir\\setup.EXE"},
      {"  \"C:\\a b\\s.exe\"", "C:\\a b\\s.exe"},
  };
  for (const Case& c : cases) EXPECT_STREQ(SelfPathFromCommandLine(c.line, "C:\\own.exe").Text(), c.path) << c.line;
}
