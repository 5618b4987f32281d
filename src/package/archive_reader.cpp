#include "package/archive_reader.h"

#include <cstring>

#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "package/inflate.h"
#include "package/package_reader.h"

namespace {

uint32_t LoadLE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The unpacked block being consumed. Only one is held: a record that spans
// several blocks is copied together piece by piece as they are unpacked, so
// memory holds that record and one block, whatever the package's size.
class BlockStream {
 public:
  int32_t Left() const { return size_ - used_; }
  const uint8_t* Front() const { return data_ + used_; }
  void Consume(int32_t n) { used_ += n; }

  // Reads, checks and unpacks the block at `position`. Returns 0 or a code.
  int Next(const PackageHeader& header, uint64_t productFlags, const uint8_t* archive, size_t length,
           size_t& position);

 private:
  String own_;  // the unpacked bytes, unless they are the archive's own
  const uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t used_ = 0;
};

int BlockStream::Next(const PackageHeader& header, uint64_t productFlags, const uint8_t* archive, size_t length,
                      size_t& position) {
  size_t left = length - position;
  // Fewer than the 8 bytes of a block's head left: more records were
  // announced than the blocks hold.
  if (left < 8) return kCorruptBlockTooLong;
  const uint8_t* head = archive + position;
  // The length is unsigned: one of 2^31 or more is too long, not too short.
  uint32_t stored = LoadLE(head);
  uint32_t checksum = LoadLE(head + 4);
  if (stored < 1) return kCorruptBlockTooShort;
  if (uint64_t(stored) > uint64_t(left - 8)) return kCorruptBlockTooLong;
  const uint8_t* data = head + 8;
  if (PackageChecksum(data, size_t(stored)) != checksum) return kCorruptBlockChecksum;
  position += 8 + size_t(stored);

  own_.SetLength(0);
  size_t used = size_t(stored);
  if (HasFlag(header.ProductFlags2, kFlags2Enciphered)) {
    own_.Assign(reinterpret_cast<const char*>(data), int32_t(stored));
    used = BlowfishOpenSealed(header.blowfishState, reinterpret_cast<uint8_t*>(own_.Data()), used);
    data = reinterpret_cast<const uint8_t*>(own_.Data());
  }
  if (HasFlag(productFlags, kFlagCompressedBlocks)) {
    String inflated;
    if (!InflatePackageData(data, used, inflated)) return kCorruptBlockInflate;
    own_ = static_cast<String&&>(inflated);
    data = reinterpret_cast<const uint8_t*>(own_.Data());
    used = size_t(own_.Length());
  }
  data_ = data;
  size_ = int32_t(used);
  used_ = 0;
  return 0;
}

const int64_t kMaxRecordLength = 0x7FFF0000;

// Gathers the next record body (without its length) from the blocks.
// Returns 0 or a code. The 4-byte length must lie within one block.
int TakeRecord(const PackageHeader& header, uint64_t productFlags, const uint8_t* archive, size_t length,
               size_t& position, BlockStream& stream, ExtractionSink& sink, int32_t index, String& body) {
  while (stream.Left() == 0) {
    sink.ReadingBlock();
    if (int code = stream.Next(header, productFlags, archive, length, position)) return code;
  }
  if (stream.Left() < 4) {
    // A length cut in two never completes: the walk runs on into the first
    // block that fails, at the latest the end of the archive.
    for (;;) {
      sink.ReadingBlock();
      if (int code = stream.Next(header, productFlags, archive, length, position)) return code;
    }
  }
  uint32_t n = LoadLE(stream.Front());
  stream.Consume(4);
  // Room for the file's data and its fields up front, as far as the rest of
  // the archive can hold them unpacked (deflate packs at most 1032 to 1); a
  // length beyond that grows only with the bytes that really arrive.
  int64_t expected = int64_t(PackageFileSize(header, index));
  int64_t room = (expected < 0 ? 0 : expected) + 4096;
  int64_t deliverable = int64_t(stream.Left()) +
                        int64_t(length - position) * (HasFlag(productFlags, kFlagCompressedBlocks) ? 1032 : 1);
  if (room > deliverable) room = deliverable;
  body.SetLength(int32_t(room < int64_t(n) ? room : int64_t(n)));
  uint32_t got = 0;
  while (got < n) {
    while (stream.Left() == 0) {
      sink.ReadingBlock();
      if (int code = stream.Next(header, productFlags, archive, length, position)) return code;
    }
    uint32_t piece = uint32_t(stream.Left());
    if (piece > n - got) piece = n - got;
    if (int64_t(got) + piece > body.Length()) {
      // No record of a valid package comes near a String's limit.
      if (int64_t(got) + piece > kMaxRecordLength) return kCorruptFileTooLarge;
      int64_t grown = int64_t(body.Length()) * 2;
      if (grown < int64_t(got) + piece) grown = int64_t(got) + piece;
      if (grown > n) grown = n;
      body.SetLength(int32_t(grown < kMaxRecordLength ? grown : kMaxRecordLength));
    }
    memcpy(body.Data() + got, stream.Front(), piece);
    stream.Consume(int32_t(piece));
    got += piece;
  }
  body.SetLength(int32_t(n));
  return 0;
}

// The fields of one record body. Running out of the body before the data is
// reported as a damaged record (70), running out in the data or its
// checksum as a data mismatch (100).
int ParseRecord(const PackageHeader& header, const String& body, int32_t index, FileRecord& f) {
  PackageReader r(body.Data(), size_t(body.Length()));
  f.index = index;
  f.name = r.Text();
  if (f.name.IsEmpty() || r.Overrun()) return kCorruptEmptyFileName;
  f.kind = r.U32();
  f.flags = r.U32();
  f.attributes = r.U32();
  f.date = r.Date();
  f.description = r.Text();
  f.icon = (f.flags & kFileFlagIconMask) ? r.Text() : String();
  f.arguments = r.Text();
  f.destination = r.Text();
  f.workingDir = r.Text();
  f.uiLevel = f.kind == kFileMsiPackage ? r.U32() : 0;
  if (r.Overrun()) return kCorruptEmptyFileName;
  int32_t size = int32_t(PackageFileSize(header, index));
  if (size < 0) return kCorruptNegativeFileSize;
  if (uint32_t(size) > kMaxFileSize) return kCorruptFileTooLarge;
  f.size = uint32_t(size);
  f.data = r.Take(f.size);
  uint32_t checksum = r.U32();
  if (!f.data || r.Overrun()) return kCorruptFileChecksum;
  if (PackageChecksum(f.data, f.size) != checksum) return kCorruptFileChecksum;
  return 0;
}

}  // namespace

int ExtractFiles(const PackageHeader& header, uint64_t productFlags, const uint8_t* archive, size_t length,
                 ExtractionSink& sink) {
  BlockStream stream;
  size_t position = 0;
  int32_t count = header.fileCount;
  String body;
  for (int32_t i = 0; i < count; ++i) {
    if (int code = TakeRecord(header, productFlags, archive, length, position, stream, sink, i, body)) return code;
    sink.ProgressPosition(28 + int(int64_t(i) * 62 / count));
    FileRecord record;
    if (int code = ParseRecord(header, body, i, record)) return code;
    sink.Pump();
    if (int code = sink.HandleFile(record)) return code;
  }
  if (position != length) return kCorruptArchiveLeftOver;
  if (stream.Left() != 0) return kCorruptRecordsLeftOver;
  return 0;
}
