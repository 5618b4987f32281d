// Writing one file of the archive to disk (Windows).
#pragma once
#include "core/string.h"
#include "package/file_date.h"

struct SetupState;

struct WriteResult {
  bool written = false;
  bool replacedAtRestart = false;
};

// Three attempts, 50 ms apart; after the first failure the missing folders
// are made (path not found) and, with ProductFlags bit 19, the target's
// read-only, hidden and system attributes cleared. With bit 18 the written
// file is compared with the data. On success the date (when it has a date
// and a time) becomes the creation and last-write time, and the attributes
// (unless 0xFFFFFFFF) are set within mask 0x1127. After the third failure
// the failure text goes to `failures`, or the file is handed to the
// restart-time replacement (package hooks) when it existed before or bit 11
// is set. A negative size
// is a corrupt package (5).
WriteResult WriteInstalledFile(SetupState& state, const char* path, const uint8_t* data, int64_t size,
                               const PackageFileDate& date, String& failures, uint32_t attributes,
                               bool existedBefore);

// The installation log receives the failure text of a file that was handed
// to the restart-time replacement. Until the log registers itself, that
// text goes to the failure summary.
typedef void (*InstallLogSink)(SetupState& state, const String& text);
void SetInstallLogSink(InstallLogSink sink);
