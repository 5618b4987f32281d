// Damaged packages, cut and bit-flipped at every position, fed to the
// readers: each must end in a result, never in a read outside its bytes
// (AddressSanitizer watches the host build).
#include <gtest/gtest.h>

#include <set>

#include "package/archive_reader.h"
#include "package/engine_image.h"
#include "package/package_header.h"
#include "package/settings_reader.h"
#include "package_writer.h"

using namespace testpkg;

namespace {

struct Sink : ExtractionSink {
  int HandleFile(const FileRecord& r) override {
    // Touch every byte the record claims to hold.
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < r.size; ++i) sum += r.data[i];
    (void)sum;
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

// Reads a section copied into a buffer of exactly its size, header, settings
// and archive in the engine's order (the archive bounded by the section).
int Feed(const Bytes& section) {
  Bytes exact(section);
  PackageHeader header;
  String version;
  if (int code = ReadPackageHeader(exact.data(), uint32_t(exact.size()), header, version)) return code;
  String block;
  if (int code = UnpackSettings(header, block)) return code;
  PackageSettings settings;
  if (int code = ReadSettings(block, header.settingsWord, settings)) return code;
  const uint8_t* archive = nullptr;
  size_t length = 0;
  if (int code = ArchiveInSection(header, exact.data(), uint32_t(exact.size()), archive, length)) return code;
  Sink sink;
  return ExtractFiles(header, settings.ProductFlags, archive, length, sink);
}

// The codes each reader may give; anything else is a result it has no rule for.
const std::set<int> kArchiveCodes = {kCorruptBlockInflate,     kCorruptBlockTooShort,   kCorruptBlockChecksum,
                                     kCorruptBlockTooLong,     kCorruptEmptyFileName,   kCorruptNegativeFileSize,
                                     kCorruptFileTooLarge,     kCorruptArchiveLeftOver, kCorruptRecordsLeftOver,
                                     kCorruptFileChecksum};
const std::set<int> kSettingsCodes = {kCorruptSettingsChecksum,    kCorruptStageTime,       kCorruptLicenseCount,
                                      kCorruptReadmeCount,         kCorruptBitmapSize,      kCorruptDeletionCount,
                                      kCorruptAssociationCount,    kCorruptShortcutCount,   kCorruptUninstallValueCount,
                                      kCorruptProgramCount,        kCorruptLanguageCount,   kCorruptMessageCount,
                                      kCorruptEndMarker,           kCorruptUnsafeName};
const std::set<int> kHeaderCodes = {kCorruptBadMagic,      kCorruptSettingsSize,    kCorruptSettingsChecksum,
                                    kCorruptArchiveEnd,    kCorruptFileCount,       kCorruptArchiveLength,
                                    kCorruptArchiveChecksum, kCorruptFileSizeList, kPackageVersionMismatch};

}  // namespace

TEST(DamagedPackages, CutsAndFlipsEndInACode) {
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

TEST(DamagedPackages, RandomBytesInEveryReaderGiveItsOwnCodes) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    Bytes junk(next() % 200);
    for (auto& b : junk) b = uint8_t(next() >> 16);
    PackageHeader header;
    header.fileCount = int32_t(next() % 4);
    Bytes sizes(16);
    for (auto& b : sizes) b = uint8_t(next() % 3 == 0 ? next() >> 16 : 0);
    header.fileSizes = sizes.data();
    uint64_t flags = (next() & 1) ? FlagMask(kFlagCompressedBlocks) : 0;
    Sink sink;
    int code = ExtractFiles(header, flags, junk.data(), junk.size(), sink);
    EXPECT_TRUE(code == 0 || kArchiveCodes.count(code)) << code;
    refused += code != 0;

    PackageSettings settings;
    String block(reinterpret_cast<const char*>(junk.data()), int32_t(junk.size()));
    // With the matching settings word, so that the rules after the checksum are reached.
    code = ReadSettings(block, PackageChecksum(junk.data(), junk.size()), settings);
    EXPECT_TRUE(code == 0 || kSettingsCodes.count(code)) << code;

    // The magic in front, so that the header's later rules are reached too.
    Bytes package = Writer().U32(kPackageMagic).Text(kEngineFormatVersion).b;
    package.insert(package.end(), junk.begin(), junk.end());
    PackageHeader read;
    String version;
    code = ReadPackageHeader(package.data(), uint32_t(package.size()), read, version);
    EXPECT_TRUE(code == 0 || kHeaderCodes.count(code)) << code;
  }
  EXPECT_GT(refused, 2000);  // random archives are almost always refused
}
