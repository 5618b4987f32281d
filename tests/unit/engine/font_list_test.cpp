#include "engine/font_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(const char* list) {
  std::vector<std::string> out;
  String description, file;
  int32_t at = 0;
  const String text(list);
  while (NextFontEntry(text, at, description, file))
    out.push_back(std::string(description.Text()) + "|" + std::string(file.Text()));
  return out;
}

}  // namespace

TEST(FontList, EntriesInOrderWithoutNamesThatLeaveTheFontsFolder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Entries("\"Sans (TrueType)\" \"sans.ttf\" \"Mono\" \"mono.ttf\" "),
            (V{"Sans (TrueType)|sans.ttf", "Mono|mono.ttf"}));
  // A hand-edited value must not make the uninstaller delete other files.
  EXPECT_EQ(Entries("\"A\" \"..\\..\\System32\\kernel32.dll\" \"B\" \"C:\\boot.ini\" \"C\" \"c.ttf\" \"D\" \"nul\" "),
            (V{"C|c.ttf"}));
  EXPECT_EQ(Entries("\"A\" \"a.ttf\" \"B\" \"b.ttf"), (V{"A|a.ttf"}));  // an unclosed quote ends the list
  EXPECT_EQ(Entries(""), V{});
}
