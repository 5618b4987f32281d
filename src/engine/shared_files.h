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
