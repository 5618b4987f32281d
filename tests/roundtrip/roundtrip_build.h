// Installers made by psbuild's library for the round-trip tests. This header
// names neither side's types: each side's names for the settings live in its
// own file, and they meet here in plain standard types.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace roundtrip {

// Separators of the text form of a list: records, then fields of a record.
const char kRecordSep = '\x1e';
const char kFieldSep = '\x1f';

struct File {
  std::string name;
  uint32_t kind = 1, flags = 0, attributes = 0xFFFFFFFFu;
  int32_t date[6] = {0, 0, 0, -1, 0, 0};  // year, month, day, hour, minute, second
  std::string description, icon, arguments, destination, workingDir;
  uint32_t uiLevel = 0;
  std::string data;
};

struct Project {
  // Settings by name (SettingNames()), each in its text form: numbers in
  // decimal, doubles as "%.17g" reads them, dates and page settings as
  // comma lists, lists as records joined by the separators above.
  std::map<std::string, std::string> settings;
  uint32_t productFlags2 = 0;
  std::vector<std::string> languageNames;
  std::vector<std::vector<std::string>> messages;  // [language][message number]
  std::vector<File> files;
  bool compress = true, blowfish = false, archiveAtEnd = false;
  uint32_t blockSize = 1u << 20;
  std::string engineFile;  // empty: a small PE made for the test
};

struct Installer {
  std::vector<uint8_t> bytes;
  size_t blocks = 0;
  uint64_t productFlags = 0;  // as the builder stored them (compression bit added)
  uint32_t productFlags2 = 0;
  std::string error;  // the builder's BuildError, if any
  std::vector<uint8_t> settingsBlock;  // the unpacked settings block the builder wrote
};

Installer BuildWithPsbuild(const Project& project);
// The same from a project file's text, through the builder's loader.
Installer BuildFromProjectText(const std::string& text);
// Reads the installer with psbuild's installer reader (the engine's readers,
// then psbuild's types) and writes the settings again with the builder's
// writer: "" when that gives the block the builder wrote, else where it
// differs. So every field that psbuild shows is the one the builder stored.
std::string RewriteDifference(const Installer& built);
// Every settings name the builder side accepts.
std::vector<std::string> SettingNames();

std::vector<std::string> Split(const std::string& text, char separator);

}  // namespace roundtrip
