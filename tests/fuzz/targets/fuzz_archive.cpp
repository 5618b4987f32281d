// The archive walk. Input: a byte of flags (bit 0 zlib blocks, bit 1
// enciphered), the 8-byte key, a byte with the number of files (at most 64),
// their 32-bit sizes, then the archive.
#include <cstdint>
#include <vector>

#include "common/blowfish.h"
#include "common/package_format.h"
#include "package/archive_reader.h"

namespace {

struct Sink : ExtractionSink {
  uint32_t sum = 0;
  int HandleFile(const FileRecord& r) override {
    // Touch every byte the record hands out.
    for (uint32_t i = 0; i < r.size; ++i) sum += r.data[i];
    sum += uint32_t(r.name.Length() + r.description.Length() + r.icon.Length() + r.arguments.Length() +
                    r.destination.Length() + r.workingDir.Length());
    return 0;
  }
};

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
  Sink sink;
  ExtractFiles(st, productFlags, archive.data(), archive.size(), sink);
  return 0;
}
