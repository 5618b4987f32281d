// The package in the running engine's own file (Windows).
#pragma once
#include "core/string.h"
#include "package/archive_reader.h"

struct SetupState;
class LoadSystem;

// Opens the engine's file, finds `.setup`, reads the header and the settings
// into `state`. Every failure ends the process (corrupt-package report, or
// the fatal texts for no package, a version mismatch, an unopenable file).
void OpenPackage(SetupState& state, LoadSystem& system);

// Verifies the engine's own bytes (kFlagVerifyEngineImage) and prepares the
// uninstaller image (kFlags2MakeUninstallerImage). Failures end the process.
void CheckEngineImage(SetupState& state);

// The archive's bytes after checking its length: in the section, or read
// piece by piece from the end of the file. Failures end the process.
void LocateArchive(SetupState& state, ArchiveBytes& archive);

// The path the engine opens itself by: the command line's first word
// (quoted or up to a space), ".EXE" appended when it has no extension, or
// the module file name for an empty command line.
String SelfPathFromCommandLine(const char* commandLine, const char* moduleFileName);
