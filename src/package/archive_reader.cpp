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

// One block as the walk takes it. The buffers are kept from block to block
// at their longest: each is allocated and touched once per walk, not again
// for every block. `raw` holds the stored bytes read from the file (or a
// copy of the archive's to decipher), `own` the inflated ones.
struct Block {
  String raw;
  String own;
  const uint8_t* stored = nullptr;  // the stored bytes, checked against `checksum`
  uint32_t storedSize = 0;
  uint32_t checksum = 0;
  const uint8_t* data = nullptr;  // the unpacked bytes
  int32_t size = 0;
  size_t end = 0;  // where the next block starts
  int code = 0;
  int lane = -1;  // the helper's lane unpacking it, or -1
  const PackageHeader* header = nullptr;
  uint64_t flags = 0;
};

// `n` bytes at `position`: a pointer into the archive in memory, or into
// `buffer` after reading them; null when the read fails.
const uint8_t* ReadBytes(const ArchiveBytes& archive, size_t position, int32_t n, String& buffer) {
  if (archive.bytes) return archive.bytes + position;
  if (buffer.Length() < n) buffer.SetLengthUncleared(n);
  if (!archive.read(archive.context, int64_t(position), buffer.Data(), n)) return nullptr;
  return reinterpret_cast<const uint8_t*>(buffer.Data());
}

// Reads the head and the stored bytes of the block at `position` and checks
// its length. Returns 0 or a code. Runs on the walk's thread: the archive is
// read from there only.
int Fetch(const ArchiveBytes& archive, size_t position, Block& out) {
  out.end = position;
  size_t left = archive.length - position;
  // Fewer than the 8 bytes of a block's head left: more records were
  // announced than the blocks hold.
  if (left < 8) return kCorruptBlockTooLong;
  const uint8_t* head = ReadBytes(archive, position, 8, out.raw);
  if (!head) return kCorruptBlockTooLong;
  // The length is unsigned: one of 2^31 or more is too long, not too short.
  uint32_t stored = LoadLE(head);
  out.checksum = LoadLE(head + 4);
  if (stored < 1) return kCorruptBlockTooShort;
  if (uint64_t(stored) > uint64_t(left - 8)) return kCorruptBlockTooLong;
  out.stored = ReadBytes(archive, position + 8, int32_t(stored), out.raw);
  if (!out.stored) return kCorruptBlockTooLong;
  out.storedSize = stored;
  out.end = position + 8 + size_t(stored);
  return 0;
}

// Checks and unpacks a fetched block. Returns 0 or a code. Touches only the
// block, so it may run on another thread.
int Unpack(Block& out) {
  const PackageHeader& header = *out.header;
  const uint8_t* data = out.stored;
  size_t used = out.storedSize;
  if (PackageChecksum(data, used) != out.checksum) return kCorruptBlockChecksum;
  if (HasFlag(header.ProductFlags2, kFlags2Enciphered)) {
    if (data != reinterpret_cast<const uint8_t*>(out.raw.Data())) {
      if (out.raw.Length() < int32_t(used)) out.raw.SetLengthUncleared(int32_t(used));
      memcpy(out.raw.Data(), data, used);
    }
    used = BlowfishOpenSealed(header.blowfishState, reinterpret_cast<uint8_t*>(out.raw.Data()), used);
    data = reinterpret_cast<const uint8_t*>(out.raw.Data());
  }
  if (HasFlag(out.flags, kFlagCompressedBlocks)) {
    int32_t produced;
    if (!InflatePackageDataInto(data, used, out.own, produced)) return kCorruptBlockInflate;
    data = reinterpret_cast<const uint8_t*>(out.own.Data());
    used = size_t(produced);
  }
  out.data = data;
  out.size = int32_t(used);
  return 0;
}

// Most blocks unpacked at once, besides the one being consumed, and about
// how many unpacked bytes they may hold together.
const int kMaxLanes = 8;
const int32_t kWindowBytes = 4 << 20;

// The blocks in archive order. The walk consumes one; with a helper, the
// blocks after it are unpacked meanwhile, one per lane of the helper. A
// record that spans several blocks is copied together piece by piece, so
// memory holds that record and the blocks of the window, whatever the
// package's size.
class BlockStream {
 public:
  BlockStream(const PackageHeader& header, uint64_t productFlags, const ArchiveBytes& archive, BlockHelper* helper)
      : archive_(archive), helper_(helper) {
    lanes_ = helper ? helper->Lanes() : 0;
    if (lanes_ > kMaxLanes) lanes_ = kMaxLanes;
    if (lanes_ < 0) lanes_ = 0;
    for (int i = 0; i <= lanes_; ++i) {
      slots_[i].header = &header;
      slots_[i].flags = productFlags;
    }
  }
  ~BlockStream() {
    for (int i = 0; i <= lanes_; ++i) WaitFor(slots_[i]);
  }

  int32_t Left() const { return current_ ? current_->size - used_ : 0; }
  const uint8_t* Front() const { return current_->data + used_; }
  void Consume(int32_t n) { used_ += n; }
  // Where the walk stands: past the blocks it has taken.
  size_t Position() const { return position_; }

  // The next block, in archive order. Returns 0 or its code; the code of a
  // block unpacked ahead counts only once the walk needs that block.
  int Next() {
    head_ = head_ == lanes_ ? 0 : head_ + 1;
    Block& b = slots_[head_];
    if (ahead_ > 0) {
      --ahead_;
      WaitFor(b);
    } else {
      b.code = Fetch(archive_, fetched_, b);
      if (!b.code) b.code = Unpack(b);
      fetched_ = b.end;
    }
    used_ = 0;
    current_ = &b;
    if (int code = b.code) {
      current_ = nullptr;
      stopped_ = true;
      return code;
    }
    position_ = b.end;
    // The window refills behind the walk: the blocks after are fetched here
    // and unpacked on the lanes, until a block's head fails or the archive
    // ends. Blocks of the builder's usual size fill every lane; larger ones
    // fewer, so that the window holds some kWindowBytes, at least one block.
    int window = lanes_;
    if (b.size > 0 && kWindowBytes / b.size < window) window = b.size < kWindowBytes ? kWindowBytes / b.size : 1;
    while (ahead_ < window && !stopped_ && fetched_ < archive_.length) {
      int at = head_ + 1 + ahead_;
      Block& next = slots_[at > lanes_ ? at - lanes_ - 1 : at];
      ++ahead_;
      next.code = Fetch(archive_, fetched_, next);
      fetched_ = next.end;
      if (next.code) {
        stopped_ = true;
        break;
      }
      // The lanes take the blocks in turn: the one started `lanes_` blocks
      // before on the same lane has been taken by the walk already.
      next.lane = nextLane_;
      nextLane_ = nextLane_ + 1 == lanes_ ? 0 : nextLane_ + 1;
      helper_->Start(next.lane, UnpackJob, &next);
    }
    return 0;
  }

 private:
  static void UnpackJob(void* block) {
    Block& b = *static_cast<Block*>(block);
    b.code = Unpack(b);
  }
  void WaitFor(Block& b) {
    if (b.lane < 0) return;
    helper_->Wait(b.lane);
    b.lane = -1;
  }

  const ArchiveBytes& archive_;
  BlockHelper* helper_;
  int lanes_ = 0;
  // The block being consumed and the window after it, a ring.
  Block slots_[kMaxLanes + 1];
  Block* current_ = nullptr;
  int head_ = 0;
  int ahead_ = 0;  // slots after the head fetched, in order
  int nextLane_ = 0;
  size_t fetched_ = 0;  // where the first block not fetched starts
  size_t position_ = 0;
  int32_t used_ = 0;
  bool stopped_ = false;
};

const int64_t kMaxRecordLength = 0x7FFF0000;

// A record body: in its block when it lies in one, else gathered in a
// buffer of its own.
struct RecordBody {
  const char* data = nullptr;
  int32_t length = 0;
};

// Takes the next record body (without its length) from the blocks. Returns
// 0 or a code. The 4-byte length must lie within one block. `buffer` keeps
// its length from record to record; only the bytes of `body` count.
int TakeRecord(const PackageHeader& header, uint64_t productFlags, size_t length, BlockStream& stream,
               ExtractionSink& sink, int32_t index, String& buffer, RecordBody& body) {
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
  if (uint32_t(stream.Left()) >= n) {
    // The whole record is in this block: it is read there, valid until the
    // walk takes the next block.
    body.data = reinterpret_cast<const char*>(stream.Front());
    body.length = int32_t(n);
    stream.Consume(int32_t(n));
    return 0;
  }
  // Room for the file's data and its fields up front, as far as the rest of
  // the archive can hold them unpacked (deflate packs at most 1032 to 1); a
  // length beyond that grows only with the bytes that really arrive.
  int64_t expected = int64_t(PackageFileSize(header, index));
  int64_t room = (expected < 0 ? 0 : expected) + 4096;
  int64_t deliverable = int64_t(stream.Left()) +
                        int64_t(length - stream.Position()) * (HasFlag(productFlags, kFlagCompressedBlocks) ? 1032 : 1);
  if (room > deliverable) room = deliverable;
  if (room > int64_t(n)) room = int64_t(n);
  // Every byte up to n is copied in before the body is read.
  if (buffer.Length() < room) buffer.SetLengthUncleared(int32_t(room));
  uint32_t got = 0;
  while (got < n) {
    while (stream.Left() == 0) {
      sink.ReadingBlock();
      if (int code = stream.Next()) return code;
    }
    uint32_t piece = uint32_t(stream.Left());
    if (piece > n - got) piece = n - got;
    if (int64_t(got) + piece > buffer.Length()) {
      // No record of a valid package comes near a String's limit.
      if (int64_t(got) + piece > kMaxRecordLength) return kCorruptFileTooLarge;
      int64_t grown = int64_t(buffer.Length()) * 2;
      if (grown < int64_t(got) + piece) grown = int64_t(got) + piece;
      if (grown > n) grown = n;
      buffer.SetLengthUncleared(int32_t(grown < kMaxRecordLength ? grown : kMaxRecordLength));
    }
    memcpy(buffer.Data() + got, stream.Front(), piece);
    stream.Consume(int32_t(piece));
    got += piece;
  }
  body.data = buffer.Data();
  body.length = int32_t(n);
  return 0;
}

// The fields of one record body. Running out of the body before the data is
// reported as a damaged record (70), running out in the data or its
// checksum as a data mismatch (100).
int ParseRecord(const PackageHeader& header, const RecordBody& body, int32_t index, FileRecord& f) {
  PackageReader r(body.data, size_t(body.length));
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
  String buffer;
  RecordBody body;
  for (int32_t i = 0; i < count; ++i) {
    if (int code = TakeRecord(header, productFlags, length, stream, sink, i, buffer, body)) return code;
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
