/*
 * Turns the project's files into the archive: each file becomes a record, the records run together
 * behind 4-byte lengths, and the stream is cut into blocks. In WriteArchive the calling thread
 * reads and cuts while workers claim blocks by index, pack them and put each result at the same
 * index. The order in which they finish therefore does not matter, and the blocks are joined in
 * stream order once the workers have ended. One mutex guards the shared queue. CutBlocks makes the
 * same cut in memory, without threads or packing.
 */
#include "archive_writer.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <fstream>
#include <thread>

#include "build_error.h"
#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "progress.h"
#include "text_encoding.h"
#include "zlib_stream.h"

// Icon and uiLevel are written only under the conditions below, so a reader needs the flags and
// the kind, which come first, to know the layout. The data's length has no field here;
// WriteArchive keeps it in fileSizes.
Bytes FileRecord(const FileEntry& f, const Bytes& data) {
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
  w.Raw(data);
  w.U32(PackageChecksum(data.data(), data.size()));
  return std::move(w.bytes());
}

namespace {

// Cuts the record stream into blocks as the records come: at most blockSize
// bytes each, and a record's 4-byte length never split between two blocks.
class BlockCutter {
 public:
  BlockCutter(uint32_t blockSize, std::function<void(Bytes&&)> full) : size_(blockSize), full_(std::move(full)) {}

  // With a block size of 16 and 10 bytes waiting, a 20-byte body puts its length and 2 bytes into
  // the first block, 16 into the second and leaves 2 for the next.
  void Add(const Bytes& body) {
    if (cur_.size() + 4 > size_) Flush();
    uint8_t len[4];
    StoreU32(len, uint32_t(body.size()));
    cur_.insert(cur_.end(), len, len + 4);
    size_t done = 0;
    while (done < body.size()) {
      if (cur_.size() == size_) Flush();
      size_t take = std::min(body.size() - done, size_t(size_) - cur_.size());
      cur_.insert(cur_.end(), body.begin() + long(done), body.begin() + long(done + take));
      done += take;
    }
  }

  // An empty buffer calls nothing, so no empty block comes out. It must be called after the last
  // Add, or the tail stays behind.
  void Flush() {
    if (!cur_.empty()) full_(std::move(cur_));
    cur_ = Bytes();
    cur_.reserve(size_);
  }

 private:
  uint32_t size_;
  std::function<void(Bytes&&)> full_;
  Bytes cur_;
};

// The whole file in one read.
Bytes ReadWhole(const FileEntry& f) {
  std::ifstream in(f.source, std::ios::binary | std::ios::ate);
  if (!in) throw BuildError(f.origin + ": files: cannot read \"" + f.source.u8string() + "\"");
  std::streamoff size = in.tellg();
  if (size > std::streamoff(kMaxFileSize)) {
    throw BuildError(f.origin + ": files: \"" + f.source.u8string() + "\" is larger than the 1 GiB a package file may have");
  }
  Bytes data(size_t(size < 0 ? 0 : size));
  in.seekg(0);
  // A file that shrank after its size was taken fails here; an empty file reads 0 bytes and
  // passes.
  if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
    throw BuildError(f.origin + ": files: cannot read \"" + f.source.u8string() + "\"");
  return data;
}

}  // namespace

std::vector<Bytes> CutBlocks(const std::vector<Bytes>& records, uint32_t blockSize) {
  std::vector<Bytes> blocks;
  BlockCutter cut(blockSize, [&](Bytes&& b) { blocks.push_back(std::move(b)); });
  for (const Bytes& body : records) cut.Add(body);
  cut.Flush();
  return blocks;
}

// Each file is read once, straight into its record, and each block is
// compressed on a free core as soon as it is cut, while the reading goes on.
Archive WriteArchive(const Project& project, const BlowfishState* cipher, Progress& progress) {
  Archive a;
  uint64_t total = 0;
  for (const FileEntry& f : project.files) total += std::filesystem::file_size(f.source);
  progress.Stage(project.build.compress ? "Reading and compressing files" : "Reading files", total);

  std::mutex mutex;
  std::condition_variable ready;
  std::vector<Bytes> blocks, stored;
  size_t next = 0;
  bool cut = false;
  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      ready.wait(lock, [&] { return next < blocks.size() || cut; });
      // Nothing to claim after the wait means that cut is set, so a worker ends only when the
      // queue is drained.
      if (next >= blocks.size()) return;
      size_t i = next++;
      // Moved out under the lock, because a push_back may relocate the elements of blocks while
      // this one is being packed.
      Bytes in = std::move(blocks[i]);
      lock.unlock();
      Bytes out = project.build.compress ? Deflate(in.data(), in.size(), project.build.level) : in;
      if (cipher) {
        Bytes sealed(BlowfishSealedSize(out.size()));
        BlowfishSeal(*cipher, out.data(), out.size(), sealed.data());
        out.swap(sealed);
      }
      lock.lock();
      stored[i] = std::move(out);
    }
  };
  // hardware_concurrency may return 0.
  unsigned n = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < n; ++i) threads.emplace_back(work);
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      cut = true;
    }
    ready.notify_all();
    for (std::thread& t : threads) t.join();
  };
  try {
    BlockCutter cutter(project.build.blockSize, [&](Bytes&& b) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        blocks.push_back(std::move(b));
        // The slot must exist before a worker can claim the index.
        stored.emplace_back();
      }
      ready.notify_one();
    });
    for (const FileEntry& f : project.files) {
      Bytes data = ReadWhole(f);
      a.fileSizes.push_back(uint32_t(data.size()));
      cutter.Add(FileRecord(f, data));
      progress.Advance(data.size());
    }
    cutter.Flush();
  } catch (...) {
    // The workers are joined before the exception leaves, because destroying a joinable
    // std::thread ends the program.
    finish();
    throw;
  }
  finish();

  size_t bytes = 0;
  for (const Bytes& s : stored) bytes += 8 + s.size();
  if (bytes > 0x7FFFFFFFu) throw BuildError("the archive is larger than the 2 GiB a package can hold");
  a.bytes.reserve(bytes);
  for (const Bytes& s : stored) {
    uint8_t head[8];
    StoreU32(head, uint32_t(s.size()));
    // The checksum covers the stored bytes, after packing and enciphering, so it can be tested
    // before either is undone.
    StoreU32(head + 4, PackageChecksum(s.data(), s.size()));
    a.bytes.insert(a.bytes.end(), head, head + 8);
    a.bytes.insert(a.bytes.end(), s.begin(), s.end());
  }
  a.blockCount = stored.size();
  return a;
}
