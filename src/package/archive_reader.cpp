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

// One unpacked block: its bytes are the archive's own when it is stored
// plainly in memory, else in `own`; `raw` holds the stored bytes read from
// the file.
struct Block {
  String own;
  String raw;
  const uint8_t* data = nullptr;
  int32_t size = 0;
};

// `n` bytes at `position`: a pointer into the archive in memory, or into
// `buffer` after reading them; null when the read fails.
const uint8_t* ReadBytes(const ArchiveBytes& archive, size_t position, int32_t n, String& buffer) {
  if (archive.bytes) return archive.bytes + position;
  buffer.SetLength(n);
  if (!archive.read(archive.context, int64_t(position), buffer.Data(), n)) return nullptr;
  return reinterpret_cast<const uint8_t*>(buffer.Data());
}

// Reads, checks and unpacks the block at `position` and moves past it.
// Returns 0 or a code. Reads only its inputs, so it may run on another thread.
int Unpack(const PackageHeader& header, uint64_t productFlags, const ArchiveBytes& archive, size_t& position,
           Block& out) {
  size_t left = archive.length - position;
  // Fewer than the 8 bytes of a block's head left: more records were
  // announced than the blocks hold.
  if (left < 8) return kCorruptBlockTooLong;
  const uint8_t* head = ReadBytes(archive, position, 8, out.raw);
  if (!head) return kCorruptBlockTooLong;
  // The length is unsigned: one of 2^31 or more is too long, not too short.
  uint32_t stored = LoadLE(head);
  uint32_t checksum = LoadLE(head + 4);
  if (stored < 1) return kCorruptBlockTooShort;
  if (uint64_t(stored) > uint64_t(left - 8)) return kCorruptBlockTooLong;
  const uint8_t* data = ReadBytes(archive, position + 8, int32_t(stored), out.raw);
  if (!data) return kCorruptBlockTooLong;
  if (PackageChecksum(data, size_t(stored)) != checksum) return kCorruptBlockChecksum;
  position += 8 + size_t(stored);

  out.own.SetLength(0);
  size_t used = size_t(stored);
  if (HasFlag(header.ProductFlags2, kFlags2Enciphered)) {
    if (archive.bytes) {
      out.own.Assign(reinterpret_cast<const char*>(data), int32_t(stored));
    } else {
      out.own = static_cast<String&&>(out.raw);
    }
    used = BlowfishOpenSealed(header.blowfishState, reinterpret_cast<uint8_t*>(out.own.Data()), used);
    data = reinterpret_cast<const uint8_t*>(out.own.Data());
  }
  if (HasFlag(productFlags, kFlagCompressedBlocks)) {
    String inflated;
    if (!InflatePackageData(data, used, inflated)) return kCorruptBlockInflate;
    out.own = static_cast<String&&>(inflated);
    data = reinterpret_cast<const uint8_t*>(out.own.Data());
    used = size_t(out.own.Length());
  }
  out.data = data;
  out.size = int32_t(used);
  return 0;
}

// The unpacked block being consumed. Only one is held, and with a helper
// the next one is unpacked meanwhile: a record that spans several blocks is
// copied together piece by piece, so memory holds that record and two
// blocks, whatever the package's size.
class BlockStream {
 public:
  BlockStream(const PackageHeader& header, uint64_t productFlags, const ArchiveBytes& archive, BlockHelper* helper)
      : header_(header), flags_(productFlags), archive_(archive), helper_(helper) {}
  ~BlockStream() { WaitAhead(); }

  int32_t Left() const { return current_.size - used_; }
  const uint8_t* Front() const { return current_.data + used_; }
  void Consume(int32_t n) { used_ += n; }
  // Where the walk stands: past the blocks it has taken.
  size_t Position() const { return position_; }

  // The next block, in archive order. Returns 0 or its code; the code of a
  // block unpacked ahead counts only once the walk needs that block.
  int Next() {
    int code;
    if (aheadStarted_) {
      WaitAhead();
      code = aheadCode_;
      position_ = aheadPosition_;
      current_ = static_cast<Block&&>(ahead_);
    } else {
      code = Unpack(header_, flags_, archive_, position_, current_);
    }
    used_ = 0;
    if (code) {
      current_ = Block();
      return code;
    }
    if (helper_ && position_ < archive_.length) {
      aheadPosition_ = position_;
      aheadStarted_ = true;
      helper_->Start(UnpackAhead, this);
    }
    return 0;
  }

 private:
  static void UnpackAhead(void* self) {
    BlockStream& s = *static_cast<BlockStream*>(self);
    s.aheadCode_ = Unpack(s.header_, s.flags_, s.archive_, s.aheadPosition_, s.ahead_);
  }
  void WaitAhead() {
    if (!aheadStarted_) return;
    helper_->Wait();
    aheadStarted_ = false;
  }

  const PackageHeader& header_;
  uint64_t flags_;
  const ArchiveBytes& archive_;
  BlockHelper* helper_;
  size_t position_ = 0;
  Block current_;
  int32_t used_ = 0;
  // The block after, unpacked by the helper.
  Block ahead_;
  size_t aheadPosition_ = 0;
  int aheadCode_ = 0;
  bool aheadStarted_ = false;
};

const int64_t kMaxRecordLength = 0x7FFF0000;

// Gathers the next record body (without its length) from the blocks.
// Returns 0 or a code. The 4-byte length must lie within one block.
int TakeRecord(const PackageHeader& header, uint64_t productFlags, size_t length, BlockStream& stream,
               ExtractionSink& sink, int32_t index, String& body) {
  while (stream.Left() == 0) {
    sink.ReadingBlock();
    if (int code = stream.Next()) return code;
  }
  if (stream.Left() < 4) {
    // A length cut in two never completes: the walk runs on into the first
    // block that fails, at the latest the end of the archive.
    for (;;) {
      sink.ReadingBlock();
      if (int code = stream.Next()) return code;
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
                        int64_t(length - stream.Position()) * (HasFlag(productFlags, kFlagCompressedBlocks) ? 1032 : 1);
  if (room > deliverable) room = deliverable;
  body.SetLength(int32_t(room < int64_t(n) ? room : int64_t(n)));
  uint32_t got = 0;
  while (got < n) {
    while (stream.Left() == 0) {
      sink.ReadingBlock();
      if (int code = stream.Next()) return code;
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

int ExtractFiles(const PackageHeader& header, uint64_t productFlags, const ArchiveBytes& archive,
                 ExtractionSink& sink, BlockHelper* helper) {
  size_t length = archive.length;
  BlockStream stream(header, productFlags, archive, helper);
  int32_t count = header.fileCount;
  String body;
  for (int32_t i = 0; i < count; ++i) {
    if (int code = TakeRecord(header, productFlags, length, stream, sink, i, body)) return code;
    sink.ProgressPosition(28 + int(int64_t(i) * 62 / count));
    FileRecord record;
    if (int code = ParseRecord(header, body, i, record)) return code;
    sink.Pump();
    if (int code = sink.HandleFile(record)) return code;
  }
  if (stream.Position() != length) return kCorruptArchiveLeftOver;
  if (stream.Left() != 0) return kCorruptRecordsLeftOver;
  return 0;
}

int VerifyArchiveChecksum(const PackageHeader& header, const ArchiveBytes& archive) {
  if (archive.bytes) return VerifyArchiveChecksum(header, archive.bytes, archive.length);
  // The checksum adds whole words: the sums of pieces of a multiple of four
  // bytes, each without its start value and length, add up to the whole.
  const int32_t kPiece = 1 << 20;
  String buffer;
  uint32_t sum = kChecksumStart;
  for (size_t at = 0; at < archive.length; at += kPiece) {
    int32_t n = archive.length - at < size_t(kPiece) ? int32_t(archive.length - at) : kPiece;
    const uint8_t* piece = ReadBytes(archive, at, n, buffer);
    if (!piece) return kCorruptArchiveChecksum;
    sum += PackageChecksum(piece, size_t(n)) - kChecksumStart - uint32_t(n);
  }
  return sum + uint32_t(archive.length) == header.archiveChecksum ? 0 : kCorruptArchiveChecksum;
}
