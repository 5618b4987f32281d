// Damaged packages, cut and bit-flipped at every position, fed to the
// readers: each must end in a result, never in a read outside its bytes
// (AddressSanitizer watches the host build).
#include <gtest/gtest.h>

#include "package/archive_reader.h"
#include "package/package_header.h"
#include "package/settings_reader.h"
#include "package_writer.h"
#include "test_state.h"

using namespace testpkg;

namespace {

struct Sink : ExtractionSink {
  int HandleFile(SetupState&, const FileRecord& r) override {
    // Touch every byte the record claims to hold.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < r.size; ++i) sum += r.data[i];
    return 0;
  }
};

Package Sample(bool enciphered, bool compressed) {
  Package p;
  p.settings.productFlags = compressed ? FlagMask(kFlagCompressedBlocks) : 0;
  p.settings.licenses = {"L1", "L2"};
  File a, b;
  a.name = "a";
  a.data = "hello world";
  b.name = "b";
  b.data = std::string(100, 'q');
  b.flags = 2;
  p.fileSizes = {uint32_t(a.data.size()), uint32_t(b.data.size())};
  BlowfishState st;
  if (enciphered) {
    p.flags2 = uint32_t(FlagMask(kFlags2Enciphered));
    p.key = {3, 1, 4, 1, 5, 9, 2, 6};
    BlowfishSetKey(st, p.key.data(), 8);
  }
  Bytes stream = RecordStream({a, b});
  Bytes first(stream.begin(), stream.begin() + 30), second(stream.begin() + 30, stream.end());
  p.archive = Block(first, compressed, enciphered ? &st : nullptr);
  Bytes more = Block(second, compressed, enciphered ? &st : nullptr);
  p.archive.insert(p.archive.end(), more.begin(), more.end());
  return p;
}

// Loads a section copied into a buffer of exactly its size, then walks the
// archive where the header says it is (bounded by the section).
int Feed(const Bytes& section) {
  Bytes exact(section);
  SetupState st;
  st.packageBase = exact.data();
  st.packageSize = uint32_t(exact.size());
  String version;
  int code = LoadPackage(st, version);
  if (code) return code;
  size_t end = size_t(st.archiveEnd);
  if (end > exact.size() || end < st.archiveOffset) return kCorruptArchiveLengthDiffers;
  Sink sink;
  return ExtractFiles(st, exact.data() + st.archiveOffset, end - st.archiveOffset, sink);
}

}  // namespace

TEST(DamagedPackages, CutsAndFlipsEndInACode) {
  ScopedHooks hooks;
  for (bool enciphered : {false, true}) {
    for (bool compressed : {false, true}) {
      Bytes section = Section(Sample(enciphered, compressed));
      ASSERT_EQ(Feed(section), 0);
      for (size_t cut = 0; cut < section.size(); ++cut) {
        EXPECT_NE(Feed(Bytes(section.begin(), section.begin() + cut)), 0) << cut;
      }
      for (size_t i = 0; i < section.size(); ++i) {
        for (int bit : {0, 7}) {
          Bytes flipped(section);
          flipped[i] ^= uint8_t(1 << bit);
          Feed(flipped);  // any result but a crash or a stray read
        }
      }
    }
  }
}

TEST(DamagedPackages, RandomBytesInEveryReader) {
  ScopedHooks hooks;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    Bytes junk(next() % 200);
    for (auto& b : junk) b = uint8_t(next() >> 16);
    SetupState st;
    st.fileCount = int32_t(next() % 4);
    Bytes sizes(16);
    for (auto& b : sizes) b = uint8_t(next() % 3 == 0 ? next() >> 16 : 0);
    st.fileSizes = sizes.data();
    st.ProductFlags = (next() & 1) ? FlagMask(kFlagCompressedBlocks) : 0;
    Sink sink;
    ExtractFiles(st, junk.data(), junk.size(), sink);
    SetupState st2;
    ReadSettings(st2, String(reinterpret_cast<const char*>(junk.data()), int32_t(junk.size())));
  }
}
