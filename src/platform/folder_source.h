// The raw answers that folder lookups are built from. The system's answers
// come from SystemFolderSource(); tests hand in a table of their own.
// Every answer is empty when the system has none; none of them fails.
#pragma once
#include "core/string.h"

enum class RegistryRoot { kCurrentUser, kLocalMachine };

class FolderSource {
 public:
  virtual ~FolderSource() {}
  // The shell's folder for a CSIDL (UTF-16), empty when the shell lacks the
  // query or has no answer.
  virtual String ShellFolder(int csidl) = 0;
  // A string value as UTF-16 / as 8-bit text in the system code page; the key
  // is opened for reading only.
  virtual String RegistryText(RegistryRoot root, const char* key, const char* value) = 0;
  virtual String RegistryTextA(RegistryRoot root, const char* key, const char* value) = 0;
  // The system's directories, as the system gives them (260 units at most).
  virtual String WindowsDirectory() = 0;   // UTF-16
  virtual String WindowsDirectoryA() = 0;  // 8-bit
  virtual String SystemDirectory() = 0;
  virtual String SystemDirectoryA() = 0;
  virtual String TempPath() = 0;
  virtual String TempPathA() = 0;
  virtual String UserName() = 0;  // UTF-16
  // The environment's expansion of a UTF-16 text; empty when it fails.
  virtual String ExpandEnvironment(const String& text) = 0;
  virtual bool IsNt() = 0;
};

// The running system's answers (on the host: none at all, as on a machine
// whose every query fails, so that only the last resorts answer).
FolderSource& SystemFolderSource();
