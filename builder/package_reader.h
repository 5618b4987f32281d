// psbuild's own reader of installers, for inspect, extract and verify. It
// checks every rule the engine applies and collects each broken one as a
// sentence instead of stopping.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "pe_image.h"
#include "project.h"

struct ReadFileRecord {
  FileEntry entry;  // name, kind, flags, attributes, date, texts, uiLevel
  uint32_t size = 0;
  uint32_t checksum = 0;
  Bytes data;  // only when asked for
};

struct InstallerContents {
  // Container and header
  PeLayout pe;
  PeSection section;
  std::string version;
  uint32_t productFlags2 = 0, storedSize = 0, settingsWord = 0, engineChecksum = 0;
  int32_t archiveEnd = 0, fileCount = 0, archiveLength = 0;
  uint32_t archiveChecksum = 0;
  std::vector<uint32_t> fileSizes;
  bool hasKey = false;
  uint8_t key[8] = {};
  size_t headerSize = 0;
  size_t blockCount = 0;
  // Settings and files, as far as they could be read
  bool settingsRead = false;
  Settings settings;
  std::vector<Language> languages;
  std::vector<ReadFileRecord> files;
  // Every broken rule, as a sentence (with the engine's code where it has one)
  std::vector<std::string> problems;
};

// `keepData` keeps each file's bytes (extract).
InstallerContents ReadInstaller(const Bytes& file, bool keepData);
