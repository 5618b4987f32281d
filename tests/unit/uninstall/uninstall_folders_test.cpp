// Which installation folders the uninstaller refuses to delete as a whole
// tree: a drive root, a folder of Windows or the users, or one above them.
#include "uninstall/uninstall_folders.h"

#include <gtest/gtest.h>

namespace {

String W(const char* ascii) {
  String out;
  while (*ascii) out.AppendCharW(wchar16(*ascii++));
  return out;
}

TEST(TreeDeletionGuard, RefusesRootsGuardedFoldersAndTheirAncestors) {
  Vector<String> guarded;
  guarded.Append(W("C:\\Users\\ann\\Documents"));
  guarded.Append(W("C:\\Program Files\\"));
  guarded.Append(String());  // a folder the system could not name guards nothing
  const struct {
    const char* folder;
    bool refused;
  } cases[] = {
      {"C:\\", true},
      {"C:", true},
      {"C:\\Users\\ann\\Documents", true},
      {"c:\\users\\ANN\\documents\\", true},  // case and a trailing backslash
      {"C:\\Users", true},                     // holds every user's files
      {"C:\\Program Files", true},
      {"C:\\Program Files\\Example", false},
      {"C:\\Users\\ann\\Documents\\Example", false},
      {"C:\\Users\\ann\\Doc", false},  // a prefix of the name, not a parent
      {"D:\\Example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RefusesTreeDeletion(W(c.folder), guarded), c.refused) << c.folder;
}

}  // namespace
