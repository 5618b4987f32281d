// The log copy's file on Windows.
#include "core/disk_file.h"
#include "engine/install_log.h"

bool StartLogCopyFile(const wchar16* pathW) { return SaveFileW(pathW, "", 0) == kFileOk; }
