// The host's stand-in: a machine without files, whose folders are the last
// resorts of the folder chains and where nothing can be written.
#include "engine/file_rules.h"
#include "platform/shell_folders.h"

namespace {

class HostFileRules : public FileRulesSystem {
 public:
  bool Exists(const String&) override { return false; }
  bool IsFolder(const String&) override { return false; }
  bool LastWriteTime(const String&, PackageFileDate&) override { return false; }
  bool FileVersionText(const String&, String&) override { return false; }
  String LongPath(const String& path) override { return path; }
  bool MakeFolder(const String&, String& reason) override {
    reason = "Not supported.";
    return false;
  }
  String FontsFolder() override { return FolderPath(FolderKind::kFonts); }
  String SystemFolder() override { return FolderPath(FolderKind::kSystem); }
  WriteResult Write(SetupState&, const String&, const FileRecord&, bool) override { return WriteResult(); }
  void ShowProgress(SetupState&, const String&) override {}
  void AddFont(const String&) override {}
};

}  // namespace

FileRulesSystem& SystemFileRules() {
  static HostFileRules rules;
  return rules;
}
