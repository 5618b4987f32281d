// Writing one file of the archive to disk (Windows).
#pragma once
#include "core/disk_file.h"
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
//
// An existing file is never opened for writing: the new content goes to a
// temporary file beside it, which takes its name only once it is complete,
// so a full disk or a failed write leaves the old file as it
// was. A file that was not there is written under its own name and deleted
// again when its writing fails. A folder in the way is never replaced.
WriteResult WriteInstalledFile(SetupState& state, const char* path, const uint8_t* data, int64_t size,
                               const PackageFileDate& date, String& failures, uint32_t attributes,
                               bool existedBefore);

// A folder of that name (8-bit path).
bool IsFolderPath(const char* path);

// One file written in pieces, as WriteInstalledFile writes it: Begin, any
// number of Append, Complete and Commit (or Abandon, which removes what was
// made).
// Every method leaves the system error of a failure for the caller.
class InstalledFileWriter {
 public:
  InstalledFileWriter() {}
  ~InstalledFileWriter();  // abandons an unfinished file
  InstalledFileWriter(const InstalledFileWriter&) = delete;
  InstalledFileWriter& operator=(const InstalledFileWriter&) = delete;

  bool Begin(const char* path);
  bool Append(const void* data, int32_t size);
  // The file complete, with its date (when it has a date and a time), and
  // closed under WritingPathW(), where it may be read back.
  bool Complete(const PackageFileDate& date);
  // The file under its own name.
  bool Commit();
  void Abandon();
  // Where the bytes go: the target, or the temporary file beside it.
  const String& WritingPathW() const { return writingW_; }

 private:
  DiskFile file_;
  String targetW_;
  String writingW_;
  bool replacing_ = false;
  uint32_t oldAttributes_ = 0;
};

// One attempt of the same writing for the installation's own files (the
// uninstaller, its data): `data` whole, or with `copyOf` a copy of that
// file. False with the system error when the file could not be completed;
// the old file is then as it was.
bool WriteWholeFile(const char* path, const void* data, int32_t size, const char* copyOf = nullptr);

// How the writers of installed files, the uninstaller and the log put bytes
// on the disk. Tests set one that runs out of room after some bytes;
// nullptr restores the real one. Returns the previous one.
typedef bool (*FileBytesWriter)(DiskFile& file, const void* data, int32_t size);
FileBytesWriter SetFileBytesWriter(FileBytesWriter writer);
bool WriteFileBytes(DiskFile& file, const void* data, int32_t size);
