// Names from a package (or a record anybody may edit) that the engine joins
// to one of its folders: they must stay inside that folder and name a file
// or folder there, never a device, a stream or a name Windows changes. The
// engine refuses such a package; psbuild refuses such a project and shows
// the same verdict in `verify`. Portable, over 8-bit text (the system code
// page, or `|` and UTF-8).
#pragma once
#include <cstdint>

enum class NameUse {
  kFile,    // relative, names a file: `bin\app.exe`
  kFolder,  // relative, a folder below the base, may be empty: `Acme\Tool`
  kPath,    // a target folder or path that may start with a root (`C:\`,
            // `\\server\share\`) or be relative, and is resolved before use
            // (so ".." is allowed); the rest as kFolder
};

enum class NameProblem {
  kNone,
  kLeavesFolder,   // a part of two or more dots ("..")
  kRooted,         // a drive or a network root where a relative name belongs
  kDevice,         // a part Windows takes for a device: NUL, COM1.txt, aux
  kStream,         // a colon: `name:stream`, or a drive inside the name
  kForbiddenChar,  // a control character or one of < > " | ? * (wildcards too)
  kTrailingDotOrSpace,  // a part that ends in a dot or a space, which Windows drops
  kNoFileName,     // empty, or ends with a separator, where a file is named
};

// Separators are `\` and `/` (Windows takes both); empty parts and "." stay
// in the folder. A leading `|` is the UTF-8 mark of the 8-bit form.
NameProblem CheckPackageName(const char* name, int32_t length, NameUse use);
