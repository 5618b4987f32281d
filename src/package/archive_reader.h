// The archive walk: the block chain, the record stream and the file records.
#pragma once
#include "core/string.h"
#include "package/file_date.h"

struct SetupState;

// One file of the archive, handed to the file rules. The texts and the data
// point into the record's own buffer, valid during the call only.
struct FileRecord {
  int32_t index = 0;
  String name;
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint32_t attributes = 0xFFFFFFFFu;
  PackageFileDate date;
  String description;
  String icon;  // only with flags bit 0 or 1
  String arguments;
  String destination;
  String workingDir;
  uint32_t uiLevel = 0;  // only kind 11
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// What the walk reports as it goes. Part of the engine implements it.
class ExtractionSink {
 public:
  virtual ~ExtractionSink() {}
  // Progress text (message 29 when a block is read) and position (28-89).
  virtual void ProgressText(const String& text) {}
  virtual void ProgressPosition(int position) {}
  // Returns 0, or a corrupt-package code that ends the walk.
  virtual int HandleFile(SetupState& state, const FileRecord& record) = 0;
};

// Walks the archive (`length` bytes at `archive`) for state.fileCount
// records, checking every rule, and calls the sink for each file in order.
// Returns 0 or the corrupt-package code. Reads never leave the archive or a
// record body.
int ExtractFiles(SetupState& state, const uint8_t* archive, size_t length, ExtractionSink& sink);

// The header's size of file i (fileSizes in place).
uint32_t PackageFileSize(const SetupState& state, int32_t i);
