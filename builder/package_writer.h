// Puts it all together: settings, archive and header into a new last
// section of a copy of the engine.
#pragma once
#include <string>

#include "bytes.h"
#include "project.h"

class Progress;

struct BuildResult {
  Bytes installer;
  size_t settingsStored = 0, archiveBytes = 0, blocks = 0;
};

// `engineName` names the engine in messages.
BuildResult BuildInstaller(const Project& project, const Bytes& engine, const std::string& engineName,
                           Progress& progress);
