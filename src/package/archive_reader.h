// The archive walk: the block chain, the record stream and the file records.
#pragma once
#include "core/string.h"
#include "package/engine_image.h"
#include "package/file_date.h"
#include "package/package_header.h"

// One file of the archive, handed to the file rules. The data points into
// the record's bytes (in its block, or gathered by the walk from several),
// valid during the call only.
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

// What the walk reports as it goes. The caller implements it.
class ExtractionSink {
 public:
  virtual ~ExtractionSink() {}
  // A block is about to be read and unpacked.
  virtual void ReadingBlock() {}
  // The walk's position, 28 to 89, before each record.
  virtual void ProgressPosition(int position) {}
  // Between records: where the caller keeps its windows answering.
  virtual void Pump() {}
  // Returns 0, or a corrupt-package code that ends the walk.
  virtual int HandleFile(const FileRecord& record) = 0;
};

// Runs jobs on other threads, one at a time on each of its lanes. With
// one, the walk unpacks the next block while the caller handles the current
// record; with more, as many blocks after it at once.
class BlockHelper {
 public:
  virtual ~BlockHelper() {}
  // How many jobs may run at once: 1 or more.
  virtual int Lanes() { return 1; }
  // Runs job(context) elsewhere on `lane`; its previous job has been
  // waited for.
  virtual void Start(int lane, void (*job)(void*), void* context) = 0;
  // Returns once the job started last on `lane` has finished.
  virtual void Wait(int lane) = 0;
};

// The archive's `length` bytes: in memory at `bytes`, or, when `bytes` is
// null, read block by block through `read` (positions count from the
// archive's start). An archive outside the mapped image is never held whole:
// memory stays with the blocks in use, whatever the package's size.
struct ArchiveBytes {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  ReadAtFunction read = nullptr;
  void* context = nullptr;
};

// Walks the archive for the header's file count, checking every rule, and
// calls the sink for each file in order. `productFlags` says whether the
// blocks are compressed. Returns 0 or the corrupt-package code. Reads never
// leave the archive or a record body. Results and codes are the same with a
// helper and without, and from memory or through `read`.
int ExtractFiles(const PackageHeader& header, uint64_t productFlags, const ArchiveBytes& archive,
                 ExtractionSink& sink, BlockHelper* helper = nullptr);
inline int ExtractFiles(const PackageHeader& header, uint64_t productFlags, const uint8_t* bytes, size_t length,
                        ExtractionSink& sink, BlockHelper* helper = nullptr) {
  ArchiveBytes archive;
  archive.bytes = bytes;
  archive.length = length;
  return ExtractFiles(header, productFlags, archive, sink, helper);
}

// The archive's checksum against the header's (0 or kCorruptArchiveChecksum),
// read in pieces when it is not in memory.
int VerifyArchiveChecksum(const PackageHeader& header, const ArchiveBytes& archive);
