// The SharedFiles text of an uninstall entry: the shared files a product has
// counted in the system's SharedDLLs table, each as a double-quoted path
// ending in its marker, joined by ";". The installer extends it, the
// uninstaller reads the markers back.
#pragma once
#include "core/string.h"
#include "core/vector.h"

enum : char {
  kSharedMarkerKeep = ' ',           // only the count goes; the file stays
  kSharedMarkerComServer = '^',      // unregistered before it is deleted
  kSharedMarkerTypeLibrary = '\xA9'  // likewise, as a type library
};

// The marked paths between the quotes, in order; empty ones are skipped.
Vector<String> SplitSharedFiles(const String& text);

// Appends "\"entry\"" to `list` (after ";" unless it is empty). False, and
// nothing added, when the list holds that quoted text already, in any case:
// the file was counted by this installation or by an earlier one of the
// same product.
bool AddSharedFile(String& list, const String& entry);

// The entry's marker, or 0 when it has none; `path` receives the rest.
char SplitSharedMarker(const String& entry, String& path);

// The registry holds both lists in UTF-16, each entry converted on its own:
// converting the whole 8-bit text in one piece would read a UTF-8 name as
// ANSI, and on a double-byte code page take the type-library marker 0xA9
// for a lead byte that swallows the closing quote. The marker is U+00A9
// there. Reading gives the 8-bit lists back (paths in PathFromWide form);
// a value written in one piece by an earlier engine reads as it did.
String SharedFilesToWide(const String& list);
String SharedFilesFromWide(const String& listW);
// The next text between double quotes from `at` on; false when none is
// left (an unclosed quote ends the list).
bool NextQuoted(const String& text, int32_t& at, String& quoted);
// The fonts list: pairs of a UTF-8 description and an 8-bit file name.
String FontListToWide(const String& list);
String FontListFromWide(const String& listW);
