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
// are made (path not found) and, with kFlagClearAttributesOnFailure, the
// target's read-only, hidden and system attributes cleared. With
// kFlagVerifyWrittenFiles the written file is compared with the data. On
// success the date (when it has a date and a time) becomes the creation and
// last-write time, and the attributes (unless kKeepAttributes) are set within
// kSettableAttributes. After the third failure the failure text goes to
// `failures`, or the file is handed to the restart-time replacement (and the
// text to the log) when it existed before or kFlagReplaceNewFilesAtRestart is
// set. A negative size is a corrupt package (kCorruptNegativeWriteSize).
WriteResult WriteInstalledFile(SetupState& state, const char* path, const uint8_t* data, int64_t size,
                               const PackageFileDate& date, String& failures, uint32_t attributes,
                               bool existedBefore);
