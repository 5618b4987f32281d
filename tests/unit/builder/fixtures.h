// Small inputs for the builder's tests: a stand-in engine and a scratch folder.
#pragma once
#include <filesystem>
#include <string>

#include "bytes.h"

// A minimal valid 32-bit PE image with `sections` sections (1 KiB headers,
// 0x200 file alignment, 0x1000 section alignment). With `room` false the
// headers end right after the section table. A `versionInfo` text puts a
// version resource with that FileVersion into the last section.
Bytes TinyEngine(int sections = 3, bool room = true, const std::string& versionInfo = "");

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& relative, const std::string& content) const;
  std::filesystem::path WriteBytes(const std::string& relative, const Bytes& content) const;

 private:
  std::filesystem::path path_;
};

Bytes ReadFileBytes(const std::filesystem::path& p);
