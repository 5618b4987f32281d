#include "archive_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "build_error.h"
#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "file_time.h"
#include "progress.h"
#include "running_sums.h"
#include "zlib_stream.h"

namespace {

// A file's record before its data: the data and its checksum follow.
Bytes RecordHead(const FileEntry& f) {
  ByteWriter w;
  w.Text(f.name);
  w.U32(f.kind);
  w.U32(f.flags);
  w.U32(f.attributes);
  w.Date(f.date);
  w.Text(f.description);
  if (f.flags & kFileFlagIconMask) w.Text(f.icon);
  w.Text(f.arguments);
  w.Text(f.destination);
  w.Text(f.workingDir);
  if (f.kind == kFileMsiPackage) w.U32(f.uiLevel);
  return std::move(w.bytes());
}

// What goes into a block: bytes known in advance (record lengths and heads),
// part of a file's data, or part of the 4-byte checksum that ends a file's
// record.
struct Piece {
  enum Kind : uint8_t { kBytes, kData, kSum } kind;
  uint32_t file = 0;
  uint64_t from = 0;  // kBytes: in the block's own bytes; kData: in the file; kSum: 0 to 3
  size_t size = 0;
};

struct BlockPlan {
  size_t size = 0;
  std::vector<Piece> pieces;
  Bytes bytes;
};

// Lays the record stream out in blocks before any file is read: at most
// blockSize bytes each, and a record's 4-byte length never split between
// two blocks. Every block can then be filled and packed by itself.
class Layout {
 public:
  explicit Layout(uint32_t blockSize) : size_(blockSize) {}

  void BeginRecord(size_t bodySize) {
    if (!blocks_.empty() && blocks_.back().size + 4 > size_) blocks_.emplace_back();
    uint8_t len[4];
    StoreU32(len, uint32_t(bodySize));
    Bytes(len, 4);
  }

  void Bytes(const uint8_t* p, size_t n) {
    Span(n, [&](BlockPlan& b, uint64_t done, size_t take) {
      b.pieces.push_back({Piece::kBytes, 0, b.bytes.size(), take});
      b.bytes.insert(b.bytes.end(), p + done, p + done + take);
    });
  }

  // A file's data, then its checksum. An empty file has one empty piece, so
  // that it is opened like every other.
  void FileData(uint32_t file, uint64_t n) {
    if (n == 0) Room().pieces.push_back({Piece::kData, file, 0, 0});
    Span(n, [&](BlockPlan& b, uint64_t done, size_t take) { b.pieces.push_back({Piece::kData, file, done, take}); });
    Span(4, [&](BlockPlan& b, uint64_t done, size_t take) { b.pieces.push_back({Piece::kSum, file, done, take}); });
  }

  std::vector<BlockPlan>& blocks() { return blocks_; }

 private:
  BlockPlan& Room() {
    if (blocks_.empty() || blocks_.back().size == size_) blocks_.emplace_back();
    return blocks_.back();
  }
  template <typename Add>
  void Span(uint64_t n, Add add) {
    uint64_t done = 0;
    while (done < n) {
      BlockPlan& b = Room();
      size_t take = size_t(std::min<uint64_t>(n - done, size_ - b.size));
      add(b, done, take);
      b.size += take;
      done += take;
    }
  }

  uint32_t size_;
  std::vector<BlockPlan> blocks_;
};

// Reads bytes [from, from + size) of a file of `total` bytes.
void ReadRange(const FileEntry& f, uint64_t from, size_t size, uint64_t total, uint8_t* to) {
  auto cannot = [&](const char* what) {
    return BuildError(f.origin + ": files: cannot read \"" + f.source.u8string() + "\"" + what);
  };
  std::ifstream in(f.source, std::ios::binary);
  if (!in) throw cannot("");
  if (from) in.seekg(std::streamoff(from));
  in.read(reinterpret_cast<char*>(to), std::streamsize(size));
  if (size_t(in.gcount()) != size) throw cannot(in.eof() ? " (it became shorter while psbuild read it)" : "");
  if (from + size == total && in.peek() != std::ifstream::traits_type::eof()) {
    throw cannot(" (it became longer while psbuild read it)");
  }
}

}  // namespace

Bytes Archive::Joined() const {
  Bytes out;
  out.reserve(size_t(size));
  for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
  return out;
}

std::vector<Bytes> CutBlocks(const std::vector<Bytes>& records, uint32_t blockSize) {
  Layout layout(blockSize);
  for (const Bytes& body : records) {
    layout.BeginRecord(body.size());
    layout.Bytes(body.data(), body.size());
  }
  std::vector<Bytes> blocks;
  for (BlockPlan& b : layout.blocks()) blocks.push_back(std::move(b.bytes));
  return blocks;
}

// The layout of the blocks follows from the files' sizes alone, so every
// core takes the next block, reads the data it holds straight into place and
// packs it. A file's checksum ends its record, possibly in a later block than
// some of its data: a block waits for the shares of the earlier blocks,
// which were taken before it, and only ever for them.
Archive WriteArchive(const Project& project, const BlowfishState* cipher, Progress& progress) {
  const size_t files = project.files.size();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // The sizes of thousands of files take a while to look up one by one.
  std::vector<std::optional<FileFacts>> facts(files);
  {
    const size_t n = std::min<size_t>(cores, files / 256 + 1);
    std::vector<std::thread> lookers;
    for (size_t t = 1; t < n; ++t) {
      lookers.emplace_back([&, t] {
        for (size_t i = t; i < files; i += n) facts[i] = LookAtFile(project.files[i].source);
      });
    }
    for (size_t i = 0; i < files; i += n) facts[i] = LookAtFile(project.files[i].source);
    for (std::thread& t : lookers) t.join();
  }
  std::vector<uint64_t> sizes(files);
  uint64_t total = 0;
  Layout layout(project.build.blockSize);
  for (size_t i = 0; i < files; ++i) {
    const FileEntry& f = project.files[i];
    if (!facts[i]) throw BuildError(f.origin + ": files: cannot read \"" + f.source.u8string() + "\"");
    uint64_t size = facts[i]->size;
    if (size > kMaxFileSize) {
      throw BuildError(f.origin + ": files: \"" + f.source.u8string() + "\" is larger than the 1 GiB a package file may have");
    }
    sizes[i] = size;
    total += size;
    Bytes head = RecordHead(f);
    layout.BeginRecord(head.size() + size + 4);
    layout.Bytes(head.data(), head.size());
    layout.FileData(uint32_t(i), size);
  }
  std::vector<BlockPlan>& plan = layout.blocks();
  progress.Stage(project.build.compress ? "Reading and compressing files" : "Reading files", total);

  // How many data pieces of each file are still to be read, and the shares
  // of its checksum of those read.
  std::vector<uint32_t> left(files, 0);
  std::vector<uint32_t> shares(files, 0);
  for (const BlockPlan& b : plan)
    for (const Piece& p : b.pieces)
      if (p.kind == Piece::kData) ++left[p.file];

  Archive a;
  a.blocks.resize(plan.size());
  a.fileSizes.assign(sizes.begin(), sizes.end());
  std::mutex mutex;
  std::condition_variable summed;
  size_t next = 0;
  std::exception_ptr failure;

  auto pack = [&](size_t k, Bytes& in) {
    const BlockPlan& b = plan[k];
    in.resize(kBlockHead + b.size);
    uint8_t* block = in.data() + kBlockHead;
    size_t at = 0;
    for (const Piece& p : b.pieces) {
      if (p.kind == Piece::kBytes) {
        std::memcpy(block + at, b.bytes.data() + p.from, p.size);
      } else if (p.kind == Piece::kData) {
        ReadRange(project.files[p.file], p.from, p.size, sizes[p.file], block + at);
        uint32_t share = PackageSumShare(block + at, p.size, p.from, sizes[p.file]);
        {
          std::lock_guard<std::mutex> lock(mutex);
          shares[p.file] += share;
          --left[p.file];
        }
        summed.notify_all();
        progress.Advance(p.size);
      }
      at += p.size;
    }
    at = 0;
    for (const Piece& p : b.pieces) {
      if (p.kind == Piece::kSum) {
        uint32_t sum;
        {
          std::unique_lock<std::mutex> lock(mutex);
          summed.wait(lock, [&] { return left[p.file] == 0 || failure; });
          if (failure) return false;
          sum = kChecksumStart + shares[p.file] + uint32_t(sizes[p.file]);
        }
        uint8_t word[4];
        StoreU32(word, sum);
        std::memcpy(block + at, word + p.from, p.size);
      }
      at += p.size;
    }
    Bytes out;
    if (project.build.compress) {
      const int level = GainsNothingFromDeflate(block, b.size) ? 0 : project.build.level;
      out = Deflate(block, b.size, level, kBlockHead);
    } else {
      out.swap(in);
    }
    if (cipher) {
      size_t plain = out.size() - kBlockHead;
      out.resize(kBlockHead + BlowfishSealedSize(plain));
      BlowfishSeal(*cipher, out.data() + kBlockHead, plain, out.data() + kBlockHead);
    }
    PackageSum sum;
    sum.Add(out.data() + kBlockHead, out.size() - kBlockHead);
    StoreU32(out.data(), uint32_t(out.size() - kBlockHead));
    StoreU32(out.data() + 4, sum.Value());
    a.blocks[k] = std::move(out);
    return true;
  };
  auto work = [&] {
    Bytes in;  // this core's block buffer, used again for the next block
    for (;;) {
      size_t k;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (failure || next == plan.size()) return;
        k = next++;
      }
      try {
        if (!pack(k, in)) return;
      } catch (...) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (!failure) failure = std::current_exception();
        }
        summed.notify_all();
        return;
      }
    }
  };
  const unsigned n = unsigned(std::min<size_t>(cores, std::max<size_t>(1, plan.size())));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < n; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);

  PackageSum sum;
  for (const Bytes& b : a.blocks) {
    a.size += b.size();
    sum.Add(b.data(), b.size());
  }
  if (a.size > 0x7FFFFFFFu) throw BuildError("the archive is larger than the 2 GiB a package can hold");
  a.checksum = sum.Value();
  return a;
}
