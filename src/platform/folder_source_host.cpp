// The host has no shell, registry or Windows directory: every query answers
// nothing, and the folder chains fall through to their last resorts.
#include "platform/folder_source.h"
#include "platform/os_version.h"

namespace {

class NoSystem : public FolderSource {
 public:
  String ShellFolder(int) override { return String(); }
  String RegistryText(RegistryRoot, const char*, const char*) override { return String(); }
  String RegistryTextA(RegistryRoot, const char*, const char*) override { return String(); }
  String WindowsDirectory() override { return String(); }
  String WindowsDirectoryA() override { return String(); }
  String SystemDirectory() override { return String(); }
  String SystemDirectoryA() override { return String(); }
  String TempPath() override { return String(); }
  String TempPathA() override { return String(); }
  String UserName() override { return String(); }
  String ExpandEnvironment(const String&) override { return String(); }
  bool IsNt() override { return OsIsNt(CurrentOs()); }
};

}  // namespace

FolderSource& SystemFolderSource() {
  static NoSystem source;
  return source;
}
