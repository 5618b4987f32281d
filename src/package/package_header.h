// The package header: the numbers at the start of the package section that
// say what follows, read from package bytes in memory.
#pragma once
#include "common/blowfish.h"
#include "core/string.h"

// Returned instead of a corrupt-package code when the builder's version text
// differs from the engine's.
const int kPackageVersionMismatch = -1;

// The header's items as stored. Pointers point into the package bytes that
// were read and stay valid as long as they do.
struct PackageHeader {
  uint32_t ProductFlags2 = 0;
  uint32_t settingsWord = 0;  // XOR mask of the stored settings and their checksum
  uint32_t engineChecksum = 0;
  int32_t archiveEnd = 0;  // relative to the section start
  int32_t fileCount = 0;
  int32_t archiveLength = 0;
  uint32_t archiveChecksum = 0;
  const uint8_t* fileSizes = nullptr;  // fileCount little-endian 32-bit sizes, in place
  BlowfishState blowfishState;         // keyed when the package is enciphered
  const uint8_t* storedSettings = nullptr;
  uint32_t storedSettingsSize = 0;
  uint32_t archiveOffset = 0;  // where the archive starts, from the section start
};

// Reads the header from `size` bytes at `package` and keys the cipher when
// the package is enciphered. Returns 0, a corrupt-package code (running out
// of bytes gives the code of the item being read), or kPackageVersionMismatch
// with `version` set to the builder's version text.
int ReadPackageHeader(const uint8_t* package, uint32_t size, PackageHeader& header, String& version);

// Deciphers or unscrambles a copy of the stored settings and inflates it into
// `settings`. Returns 0 or the code of a settings block that does not inflate.
int UnpackSettings(const PackageHeader& header, String& settings);

// The header's size of file i; 0 outside the list.
uint32_t PackageFileSize(const PackageHeader& header, int32_t i);
