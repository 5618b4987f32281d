// A machine for loading packages in tests: fixed folders, a counted
// background window, and answers for Vista and redirection that a test sets.
#pragma once
#include "engine/load_package.h"
#include "engine/setup_state.h"
#include "platform/folder_source.h"

namespace testpkg {

// Program Files is the 32-bit view "C:\Program Files (x86)", Common Files
// "C:\Common Files", Common AppData "C:\ProgramData", Windows "C:\Windows".
class FixedFolders : public FolderSource {
 public:
  String ShellFolder(int csidl) override {
    switch (csidl) {
      case 35: return String::FromW(u"C:\\ProgramData");
      case 38: return String::FromW(u"C:\\Program Files (x86)");
      case 43: return String::FromW(u"C:\\Common Files");
      default: return String();
    }
  }
  String RegistryText(RegistryRoot, const char*, const char*) override { return String(); }
  String RegistryTextA(RegistryRoot, const char*, const char*) override { return String(); }
  String WindowsDirectory() override { return String::FromW(u"C:\\Windows"); }
  String WindowsDirectoryA() override { return String("C:\\Windows"); }
  String SystemDirectory() override { return String::FromW(u"C:\\Windows\\System32"); }
  String SystemDirectoryA() override { return String("C:\\Windows\\System32"); }
  String TempPath() override { return String::FromW(u"C:\\Temp\\"); }
  String TempPathA() override { return String("C:\\Temp\\"); }
  String UserName() override { return String::FromW(u"ann"); }
  String ExpandEnvironment(const String& text) override { return text; }
  bool IsNt() override { return true; }
};

class TestLoadSystem : public LoadSystem {
 public:
  int backgroundWindows = 0;
  bool vista = true;
  bool redirectionOk = true;
  int redirections = 0;

  void CreateBackgroundWindow(SetupState&) override { ++backgroundWindows; }
  bool IsVistaOrLater() override { return vista; }
  bool DisableFsRedirection(SetupState&) override {
    ++redirections;
    return redirectionOk;
  }
  FolderSource& Folders() override { return folders_; }

 private:
  FixedFolders folders_;
};

}  // namespace testpkg

namespace testpkg {

// The one machine of a test program; a test starts it afresh.
inline TestLoadSystem& Log() {
  static TestLoadSystem system;
  return system;
}

}  // namespace testpkg
