// Turning a path relative to a base directory into an absolute one.
#pragma once
#include "core/string.h"

// 8-bit texts; either may carry the "|" mark (UTF-8 after the bar), and the
// result carries it when either input did. True when the path was made
// absolute; on false the path is left exactly as it was given. The base must
// begin with a backslash or be absolute unless allowRelativeBase. UNC paths,
// absolute paths and a rooted path against a base without a drive are left
// alone.
bool ResolveRelativePath(String& path, const String& base, bool allowRelativeBase);
// The same over UTF-16 texts (no mark).
bool ResolveRelativePathW(String& path, const String& base, bool allowRelativeBase);
