// The engine's own PE file: finding the package section, checking the
// engine's bytes, the uninstaller image without the package, and the checks
// of the archive's place. Portable: the file is read through a callback.
#pragma once
#include "core/string.h"
#include "package/package_header.h"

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

// With kFlagVerifyEngineImage in `productFlags`: the checksum of `before`
// (the file bytes up to the section's raw data) from PE header +
// kEngineChecksumFrom on must equal the header's engine checksum. Returns 0
// or the engine-checksum code.
int VerifyEngineImage(const PackageSection& section, const PackageHeader& header, uint64_t productFlags,
                      const String& before);

// Turns `before` plus the bytes that follow the section in the file into the
// uninstaller image, in place: one section fewer, sizes reduced, the table
// entry removed. SizeOfImage is recomputed from the remaining sections so
// that it stays a multiple of the section alignment.
void MakeUninstallerImage(const PackageSection& section, String& before, const String& trailing);

// The archive inside the section (`packageSize` readable bytes at
// `package`): checks its place against the header's archive end and length.
// Returns 0 or the code of an archive whose length differs.
int ArchiveInSection(const PackageHeader& header, const uint8_t* package, uint32_t packageSize,
                     const uint8_t*& archive, size_t& length);

// The archive's bytes against the header's archive checksum. Returns 0 or the
// archive-checksum code.
int VerifyArchiveChecksum(const PackageHeader& header, const uint8_t* archive, size_t length);
