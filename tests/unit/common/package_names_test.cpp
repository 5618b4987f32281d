#include "common/package_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

NameProblem Check(const std::string& name, NameUse use) {
  return CheckPackageName(name.data(), int32_t(name.size()), use);
}

}  // namespace

TEST(PackageNames, Table) {
  using P = NameProblem;
  const NameUse file = NameUse::kFile, folder = NameUse::kFolder, path = NameUse::kPath;
  struct Case {
    const char* name;
    NameUse use;
    NameProblem problem;
  } const cases[] = {
      {"app.exe", file, P::kNone},
      {"bin\\sub/app.exe", file, P::kNone},
      {".\\bin\\\\app.exe", file, P::kNone},  // "." and doubled separators stay in the folder
      {"console\\icon.txt", file, P::kNone},
      {"COM10.txt", file, P::kNone},
      {"NULL", file, P::kNone},
      {"|caf\xC3\xA9.txt", file, P::kNone},
      {"..\\..\\x", file, P::kLeavesFolder},
      {"sub\\..\\..\\..\\users\\me\\Documents\\x", file, P::kLeavesFolder},
      {"../x", file, P::kLeavesFolder},
      {"sub\\...\\x", file, P::kLeavesFolder},
      {"C:\\x.txt", file, P::kRooted},
      {"\\\\server\\share\\x", file, P::kRooted},
      {"NUL", file, P::kDevice},
      {"COM1.txt", file, P::kDevice},
      {"sub\\aux.txt", file, P::kDevice},
      {"Nul .txt", file, P::kDevice},
      {"lpt9.log.bak", file, P::kDevice},
      {"CONOUT$", file, P::kDevice},
      {"com\xB9.txt", file, P::kDevice},         // superscript one, code page 1252
      {"|com\xC2\xB9.txt", file, P::kDevice},    // the same in UTF-8
      {"|LPT\xC2\xB2", file, P::kDevice},
      {"|COM\xC3\x82\xC2\xB9", file, P::kNone},  // "COM" and two letters
      {"COM\xC2\xB9", file, P::kDevice},  // UTF-8 without its mark: the shortcut names of a package
      {"|sub\\caf\xC3\xA9.txt", file, P::kNone},
      {"|Tool\xE2\x84\xA2.", file, P::kTrailingDotOrSpace},
      {"name:stream", file, P::kStream},
      {"x.txt::$DATA", file, P::kStream},
      {"a*.txt", file, P::kForbiddenChar},
      {"a\tb", file, P::kForbiddenChar},
      {"sub|x", file, P::kForbiddenChar},
      {"x.", file, P::kTrailingDotOrSpace},
      {"dir \\x", file, P::kTrailingDotOrSpace},
      {"", file, P::kNoFileName},
      {"sub\\", file, P::kNoFileName},
      {"sub\\.", file, P::kNoFileName},
      // A start-menu group: may be empty; a publisher "Acme Inc." is the
      // same folder once Windows drops the dot.
      {"", folder, P::kNone},
      {"Acme Inc.\\Tool", folder, P::kNone},
      {"..\\..\\..\\..\\..\\..\\Documents", folder, P::kLeavesFolder},
      {"Acme\\PRN", folder, P::kDevice},
      {"C:\\Users", folder, P::kRooted},
      // Destinations and extra folders: a root and ".." are resolved away;
      // devices, streams and raw paths are not.
      {"%InstallDir%\\Docs\\", path, P::kNone},
      {"D:\\Abs\\", path, P::kNone},
      {"..\\Other\\b.txt", path, P::kNone},
      {"\\\\server\\share\\x\\", path, P::kNone},
      {"%InstallDir%\\...\\", path, P::kLeavesFolder},
      {"%InstallDir%\\com3\\", path, P::kDevice},
      {"\\\\.\\PhysicalDrive0", path, P::kDevice},
      {"\\\\?\\C:\\x", path, P::kDevice},
      {"C:\\x:y\\", path, P::kStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.name, c.use), c.problem);
  }
}
