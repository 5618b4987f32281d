// The log copy's file on the host: a plain stdio file (backslashes become
// slashes, as for the other log files there).
#include <cstdio>

#include "engine/install_log.h"

bool StartLogCopyFile(const wchar16* pathW) {
  String path;
  FromWide(pathW, LengthOfW(pathW), path, kCodePageUtf8);
  path.ReplaceChar('\\', '/');
  FILE* file = fopen(path.Text(), "wb");
  return file && fclose(file) == 0;
}
