// The engine's own PE file: finding the package section, checking the
// engine's bytes, the uninstaller image without the package, and the checks
// of the archive's place. Portable: the file is read through a callback.
#pragma once
#include "core/string.h"

struct SetupState;
class ExtractionSink;

struct PackageSection {
  uint32_t peHeaderPosition = 0;
  uint32_t sectionCount = 0;
  uint32_t tablePosition = 0;  // file offset of the section table
  uint32_t index = 0;          // slot of the package section
  uint32_t sectionAlignment = 0;
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawSize = 0;
  uint32_t rawPosition = 0;
};

// Reads exactly n bytes at a file position.
typedef bool (*ReadAtFunction)(void* context, int64_t position, void* out, int32_t n);

// Returned when the file has no package section.
const int kNoPackageSection = -2;

// Walks the section table. Returns 0, kNoPackageSection or a corrupt-package
// code (43, 44, 9, 10; 44 also for a table the file does not hold).
int FindPackageSection(ReadAtFunction read, void* context, int64_t fileSize, PackageSection& section);

// How many bytes at the section's image may be read: the raw size, capped by
// what the loader maps (the virtual size rounded up to the alignment).
uint32_t MappedPackageSize(const PackageSection& section);

// Copies the section's facts into the package fields of `state`.
void StorePackageSection(SetupState& state, const PackageSection& section, const uint8_t* moduleBase);

// With ProductFlags bit 32: the checksum of `before` (the file bytes up to
// the section's raw data) from PE header + 92 on must equal header item 6.
// Returns 0 or 40.
int VerifyEngineImage(const SetupState& state, const String& before);

// Turns `before` plus the bytes that follow the section in the file into the
// uninstaller image: one section fewer, sizes reduced, the table entry
// removed. SizeOfImage is recomputed from the remaining sections so that it
// stays a multiple of the section alignment.
void MakeUninstallerImage(SetupState& state, String& before, const String& trailing);

// The archive inside the section: checks its place against header items 7
// and 9. Returns 0 or 46.
int ArchiveInSection(const SetupState& state, const uint8_t*& archive, size_t& length);

// Progress message 62 at position 21, the archive checksum (55), then
// message 54 at position 26, with the stage waits between.
int CheckArchive(SetupState& state, const uint8_t* archive, size_t length, ExtractionSink& progress);
