#include "package/archive_reader.h"

#include <cstring>

#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "core/vector.h"
#include "package/inflate.h"
#include "package/package_reader.h"

namespace {

uint32_t LoadLE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The unpacked blocks not yet consumed, front first. Each block is dropped
// as soon as it is used up, so memory holds only what the next record spans.
class RecordStream {
 public:
  bool IsEmpty() const { return total_ == 0; }

  void Add(String&& block) {
    if (block.IsEmpty()) return;
    total_ += block.Length();
    blocks_.Append(static_cast<String&&>(block));
  }

  // Takes the next record body when the stream holds all of it. The length
  // must lie within the front block.
  bool TakeRecord(String& body) {
    DropUsedFront();
    if (blocks_.IsEmpty()) return false;
    const String& front = blocks_[0];
    if (front.Length() - frontUsed_ < 4) return false;
    uint32_t n = LoadLE(reinterpret_cast<const uint8_t*>(front.Data()) + frontUsed_);
    if (int64_t(n) + 4 > total_) return false;
    Consume(nullptr, 4);
    body.SetLength(int32_t(n));
    Consume(body.Data(), n);
    return true;
  }

 private:
  void DropUsedFront() {
    while (!blocks_.IsEmpty() && frontUsed_ == blocks_[0].Length()) {
      blocks_.Remove(0);
      frontUsed_ = 0;
    }
  }

  void Consume(char* out, uint32_t n) {
    while (n > 0) {
      DropUsedFront();
      const String& front = blocks_[0];
      uint32_t piece = uint32_t(front.Length() - frontUsed_);
      if (piece > n) piece = n;
      if (out) {
        memcpy(out, front.Data() + frontUsed_, piece);
        out += piece;
      }
      frontUsed_ += int32_t(piece);
      total_ -= piece;
      n -= piece;
    }
    DropUsedFront();
  }

  Vector<String> blocks_;
  int32_t frontUsed_ = 0;
  int64_t total_ = 0;
};

// Reads, checks and unpacks the next block at `position`. Returns 0 or a code.
int ReadBlock(const PackageHeader& header, uint64_t productFlags, const uint8_t* archive, size_t length,
              size_t& position, RecordStream& stream) {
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

  String block(reinterpret_cast<const char*>(data), int32_t(stored));
  size_t used = size_t(stored);
  if (HasFlag(header.ProductFlags2, kFlags2Enciphered)) {
    used = BlowfishOpenSealed(header.blowfishState, reinterpret_cast<uint8_t*>(block.Data()), used);
    block.SetLength(int32_t(used));
  }
  if (HasFlag(productFlags, kFlagCompressedBlocks)) {
    String inflated;
    if (!InflatePackageData(reinterpret_cast<const uint8_t*>(block.Data()), size_t(block.Length()), inflated)) {
      return kCorruptBlockInflate;
    }
    block = static_cast<String&&>(inflated);
  }
  stream.Add(static_cast<String&&>(block));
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
  RecordStream stream;
  size_t position = 0;
  int32_t count = header.fileCount;
  for (int32_t i = 0; i < count; ++i) {
    String body;
    while (!stream.TakeRecord(body)) {
      sink.ReadingBlock();
      if (int code = ReadBlock(header, productFlags, archive, length, position, stream)) return code;
    }
    sink.ProgressPosition(28 + int(int64_t(i) * 62 / count));
    FileRecord record;
    if (int code = ParseRecord(header, body, i, record)) return code;
    sink.Pump();
    if (int code = sink.HandleFile(record)) return code;
  }
  if (position != length) return kCorruptArchiveLeftOver;
  if (!stream.IsEmpty()) return kCorruptRecordsLeftOver;
  return 0;
}
