// The package header and the stored settings block, read from the package
// bytes at state.packageBase (state.packageSize of them).
#pragma once
#include "core/string.h"

struct SetupState;

// Returned instead of a corrupt-package code when the builder's version text
// differs from the engine's; the text is handed back for the message.
const int kPackageVersionMismatch = -1;

// Items 1 to 12 and the position of item 13: fills the header fields of
// `state`, keys the cipher when the package is enciphered, and points
// `stored`/`storedSize` at the stored settings block (in place). Returns 0,
// a corrupt-package code, or kPackageVersionMismatch with `version` set.
// Running out of package bytes gives the code of the item being read.
int ReadPackageHeader(SetupState& state, String& version, const uint8_t*& stored, uint32_t& storedSize);

// Deciphers or unscrambles a copy of the stored block and inflates it into
// `settings`. Returns 0 or 47.
int UnpackSettings(SetupState& state, const uint8_t* stored, uint32_t storedSize, String& settings);

// Header, settings and language table: ReadPackageHeader, UnpackSettings,
// then ReadSettings over the result. Returns as ReadPackageHeader does.
int LoadPackage(SetupState& state, String& version);

// The text of the fatal error for a version mismatch.
String VersionMismatchText(const SetupState& state, const String& version);
