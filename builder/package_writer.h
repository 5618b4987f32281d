// Puts it all together: settings, archive and header into a new last
// section of a copy of the engine.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "project.h"

class Progress;

// The installer in the pieces it was made in, written out without joining
// them: the engine with its new section's header, the package header and
// the settings; the archive's blocks; zeros to the end of the section.
struct BuildResult {
  Bytes head;
  std::vector<Bytes> archive;
  size_t zeros = 0;
  uint64_t size = 0;  // of the whole installer
  size_t settingsStored = 0, archiveBytes = 0, blocks = 0;

  Bytes Installer() const;
  void Write(const std::filesystem::path& file) const;
};

// `engineName` names the engine in messages.
BuildResult BuildInstaller(const Project& project, const Bytes& engine, const std::string& engineName,
                           Progress& progress);
