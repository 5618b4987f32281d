// Path text rules. An 8-bit path is in the system ANSI code page unless it
// begins with `|`, in which case the rest is UTF-8; that is how 8-bit callers
// carry names the code page cannot spell. Every path reaches the system as
// UTF-16 through PathToWide. Separators are backslashes only.
#pragma once
#include "core/string.h"
#include "core/types.h"

// 8-bit path (`|`-UTF-8 or `codePage`, -1 = ANSI) to UTF-16.
bool PathToWide(const char* path, String& wide, int32_t codePage = kCodePageAnsi);
// UTF-16 path to its 8-bit form: plain ANSI when that round-trips, else `|`
// and UTF-8.
String PathFromWide(const wchar16* path, int32_t units = kToEnd);
// The UTF-16 form of an 8-bit path (PathToWide); empty when it has none.
String WidePath(const char* path);
String WidePath(const String& path);

// Which characters a valid path may not hold.
enum PathCharSet : int {
  kPathChars,          // /"<>|*?:;
  kPathCharsWithStar,  // /"<>|?:;
  kFileSpecChars,      // /"<>|:;  (both wildcards allowed)
};
bool IsValidPath(const char* path, PathCharSet set = kPathChars, bool trim = false);
bool IsValidPathW(const wchar16* path, PathCharSet set = kPathChars, bool trim = false);
// A name a directory listing reports: not ".", "..", nor holding /"<>|*?:;
bool IsValidEntryName(const char* name);
bool IsValidEntryNameW(const wchar16* name);

// `\\...` or `X:\...`, after optional white space and an optional `|`.
bool IsAbsolutePath(const char* path);
bool IsAbsolutePathW(const wchar16* path);
// Upper-cased drive letter of `X:...` (after an optional `|`), else fallback.
char DriveLetter(const char* path, char fallback = 0);
wchar16 DriveLetterW(const wchar16* path, wchar16 fallback = 0);

// directory + `\` + name, without doubling or adding separators; an 8-bit
// result is in `|`-UTF-8 form when either part is.
String JoinPath(const char* directory, const char* name);
String JoinPathW(const wchar16* directory, const wchar16* name);

// Parts of a path. The directory part keeps the backslash of a root (`C:\`,
// `\`); the extension comes without its dot.
String FileNamePart(const char* path);
String FileNamePartW(const wchar16* path);
String ExtensionPart(const char* path);
String ExtensionPartW(const wchar16* path);
String DirectoryPart(const char* path);
String DirectoryPartW(const wchar16* path);

// Drops the last element (and a trailing backslash); false when nothing is
// left to drop (`C:\`, `\\`, `\`, `name`).
bool RemoveLastElement(String& path);
bool RemoveLastElementW(String& path);
// `extension` with or without its dot; an empty one just removes it.
void ReplaceExtension(String& path, const char* extension);
void ReplaceExtensionW(String& path, const wchar16* extension);
void RemoveExtension(String& path);
void RemoveExtensionW(String& path);
// Keeps only the file name (and a leading `|`).
void RemoveDirectoryPart(String& path);
void RemoveDirectoryPartW(String& path);

// Through the system; the path comes back unchanged when the call fails.
String ShortPathW(const wchar16* path);
String LongPathW(const wchar16* path);
String ShortPath(const char* path);
String LongPath(const char* path);
// The form every guard compares: a full path (against the current folder),
// without `.`/`..` components, in long form when it exists, without a
// trailing backslash except at a root. Empty when the system cannot make it
// full. The 8-bit form keeps the `|` rule.
String CanonicalPathW(const wchar16* path);
String CanonicalPath(const char* path);
// %comspec%, else command.com (9x family) or cmd.exe in the system folders.
String CommandInterpreterW();
