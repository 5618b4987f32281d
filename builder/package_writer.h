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

// What the engine, a 32-bit program, holds at once while it installs, in
// bytes; all of it shares 2 GiB of address space with the system's libraries.
struct EngineSpace {
  uint64_t image = 0;    // the installer as mapped: up to the end of the package's section
  uint64_t copy = 0;     // with uninstaller-image: the installer without that section, read whole
  uint64_t largest = 0;  // the largest file, held whole while it is written
  uint64_t Total() const { return image + copy + largest; }
};
EngineSpace EngineSpaceFor(uint64_t sectionEnd, uint64_t sectionRaw, uint64_t fileSize, bool uninstallerImage,
                           uint64_t largest);
// Refuses what the engine could not hold (1,750 MiB), with the parts.
void CheckEngineSpace(const Project& project, const EngineSpace& space);

// `engineName` names the engine in messages.
BuildResult BuildInstaller(const Project& project, const Bytes& engine, const std::string& engineName,
                           Progress& progress);
