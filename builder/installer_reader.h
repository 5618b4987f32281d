// What an installer holds, read by the engine's own package readers in the
// engine's own order, and handed to inspect, extract and verify in psbuild's
// standard types. The reading stops where the engine stops: at the first
// broken rule, with the engine's corrupt-package code, so that what psbuild
// shows and accepts is what the engine shows and accepts.
#pragma once
#include <string>
#include <vector>

#include "bytes.h"
#include "project.h"

// How far the engine gets with a file.
enum class InstallerVerdict {
  kAccepted,         // every rule of the package holds
  kNoPackage,        // no package section: a bare engine or another program
  kNotLoadable,      // the package section reaches past the file's end: Windows does not load it
  kVersionMismatch,  // made by a builder for another engine version
  kCorrupt,          // the engine reports a corrupt package with `code`
};

struct ReadFile {
  FileEntry entry;  // name, kind, flags, attributes, date, texts, uiLevel
  uint32_t size = 0;
  Bytes data;  // only when asked for
};

struct InstallerContents {
  InstallerVerdict verdict = InstallerVerdict::kAccepted;
  int code = 0;                // with kCorrupt
  std::string builderVersion;  // with kVersionMismatch: the version the package was made for

  // The package section as the PE section table gives it.
  uint32_t sectionRawPosition = 0, sectionRawSize = 0, sectionVirtualAddress = 0, sectionVirtualSize = 0;
  uint32_t mappedSize = 0;  // what the loader maps of it, and the engine reads

  // The header, when read.
  bool headerRead = false;
  std::string version;
  uint32_t productFlags2 = 0, storedSize = 0, settingsWord = 0, engineChecksum = 0;
  int32_t archiveEnd = 0, fileCount = 0, archiveLength = 0;
  uint32_t archiveChecksum = 0;
  uint32_t archiveOffset = 0;  // from the section start, where the stored settings end
  bool enciphered = false;

  // The settings and the language table, when every rule of the block holds.
  bool settingsRead = false;
  Settings settings;
  std::vector<Language> languages;

  // The archive walk, as far as it got.
  size_t blockCount = 0;
  std::vector<ReadFile> files;

  bool Accepted() const { return verdict == InstallerVerdict::kAccepted; }
};

// `keepData` keeps each file's bytes (extract).
InstallerContents ReadInstaller(const Bytes& file, bool keepData);

// One sentence on what the engine does with the file: that it accepts it,
// or why not, with the corrupt-package code and what the code means.
std::string VerdictText(const InstallerContents& c);
