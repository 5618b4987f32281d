#include "archive_writer.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "build_error.h"
#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "progress.h"
#include "text_encoding.h"
#include "zlib_stream.h"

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

std::vector<Bytes> CutBlocks(const std::vector<Bytes>& records, uint32_t blockSize) {
  std::vector<Bytes> blocks;
  Bytes cur;
  auto flush = [&] {
    if (!cur.empty()) blocks.push_back(std::move(cur));
    cur.clear();
  };
  for (const Bytes& body : records) {
    if (cur.size() + 4 > blockSize) flush();
    uint8_t len[4];
    StoreU32(len, uint32_t(body.size()));
    cur.insert(cur.end(), len, len + 4);
    size_t done = 0;
    while (done < body.size()) {
      if (cur.size() == blockSize) flush();
      size_t take = std::min(body.size() - done, size_t(blockSize) - cur.size());
      cur.insert(cur.end(), body.begin() + long(done), body.begin() + long(done + take));
      done += take;
    }
  }
  flush();
  return blocks;
}

Archive WriteArchive(const Project& project, const BlowfishState* cipher, Progress& progress) {
  Archive a;
  std::vector<Bytes> records;
  uint64_t total = 0;
  for (const FileEntry& f : project.files) total += std::filesystem::file_size(f.source);
  progress.Stage("Reading files", total);
  for (const FileEntry& f : project.files) {
    std::ifstream in(f.source, std::ios::binary);
    if (!in) throw BuildError(f.origin + ": files: cannot read \"" + f.source.u8string() + "\"");
    Bytes data((std::istreambuf_iterator<char>(in)), {});
    if (data.size() > kMaxFileSize) {
      throw BuildError(f.origin + ": files: \"" + f.source.u8string() + "\" is larger than the 1 GiB a package file may have");
    }
    a.fileSizes.push_back(uint32_t(data.size()));
    records.push_back(FileRecord(f, data));
    progress.Advance(data.size());
  }
  std::vector<Bytes> blocks = CutBlocks(records, project.build.blockSize);
  records.clear();
  records.shrink_to_fit();

  std::vector<Bytes> stored(blocks.size());
  uint64_t unpacked = 0;
  for (const Bytes& b : blocks) unpacked += b.size();
  progress.Stage(project.build.compress ? "Compressing" : "Packing", unpacked);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < blocks.size(); i = next++) {
      Bytes out = project.build.compress ? Deflate(blocks[i].data(), blocks[i].size(), project.build.level) : blocks[i];
      if (cipher) {
        Bytes sealed(BlowfishSealedSize(out.size()));
        BlowfishSeal(*cipher, out.data(), out.size(), sealed.data());
        out.swap(sealed);
      }
      progress.Advance(blocks[i].size());
      Bytes().swap(blocks[i]);
      stored[i] = std::move(out);
    }
  };
  unsigned n = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(blocks.size())));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < n; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();

  ByteWriter w;
  for (const Bytes& s : stored) {
    w.U32(uint32_t(s.size()));
    w.U32(PackageChecksum(s.data(), s.size()));
    w.Raw(s);
  }
  a.blockCount = stored.size();
  a.bytes = std::move(w.bytes());
  if (a.bytes.size() > 0x7FFFFFFFu) throw BuildError("the archive is larger than the 2 GiB a package can hold");
  return a;
}
