// The archive walk. Input: a byte of flags (bit 0 zlib blocks, bit 1
// enciphered), the 8-byte key, a byte with the number of files (at most 64),
// their 32-bit sizes, then the archive. The walk runs alone, and again with
// three lanes whose jobs run only when waited for, reading the archive
// through a reader: results, codes and callbacks must agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/blowfish.h"
#include "common/package_format.h"
#include "package/archive_reader.h"

namespace {

struct Sink : ExtractionSink {
  uint32_t sum = 0;
  int files = 0, blocks = 0;
  void ReadingBlock() override { ++blocks; }
  int HandleFile(const FileRecord& r) override {
    ++files;
    // Touch every byte the record hands out.
    for (uint32_t i = 0; i < r.size; ++i) sum += r.data[i];
    sum += uint32_t(r.name.Length() + r.description.Length() + r.icon.Length() + r.arguments.Length() +
                    r.destination.Length() + r.workingDir.Length());
    return 0;
  }
};

struct Deferred : BlockHelper {
  void (*job[3])(void*) = {};
  void* context[3] = {};
  int Lanes() override { return 3; }
  void Start(int lane, void (*j)(void*), void* c) override {
    if (lane < 0 || lane >= 3 || job[lane]) abort();
    job[lane] = j, context[lane] = c;
  }
  void Wait(int lane) override {
    if (job[lane]) job[lane](context[lane]);
    job[lane] = nullptr;
  }
};

bool ReadAt(void* context, int64_t position, void* out, int32_t n) {
  const std::vector<uint8_t>& b = *static_cast<const std::vector<uint8_t>*>(context);
  if (position < 0 || n < 0 || uint64_t(position) + uint64_t(n) > b.size()) abort();
  memcpy(out, b.data() + position, size_t(n));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  PackageHeader st;
  uint64_t productFlags = 0;
  uint8_t flags = data[0];
  if (flags & 1) productFlags |= FlagMask(kFlagCompressedBlocks);
  if (flags & 2) {
    st.ProductFlags2 |= uint32_t(FlagMask(kFlags2Enciphered));
    BlowfishSetKey(st.blowfishState, data + 1, kPackageKeyBytes);
  }
  size_t files = data[9] % 65;
  size_t at = 10;
  if (size < at + 4 * files) return 0;
  std::vector<uint8_t> sizes(data + at, data + at + 4 * files);
  at += 4 * files;
  st.fileCount = int32_t(files);
  st.fileSizes = sizes.data();
  std::vector<uint8_t> archive(data + at, data + size);
  Sink alone;
  int code = ExtractFiles(st, productFlags, archive.data(), archive.size(), alone);
  ArchiveBytes file;
  file.length = archive.size();
  file.read = ReadAt;
  file.context = &archive;
  Sink ahead;
  Deferred helper;
  if (ExtractFiles(st, productFlags, file, ahead, &helper) != code || ahead.sum != alone.sum ||
      ahead.files != alone.files || ahead.blocks != alone.blocks)
    abort();
  for (auto j : helper.job)
    if (j) abort();
  return 0;
}
