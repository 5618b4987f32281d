/*
 * Builds a small PE file in memory and checks how its package section is found, how the engine's
 * bytes are checksummed and how an uninstaller image is made from them. FindPackageSection reads
 * the fake file through a callback and fills a PackageSection, which MakeUninstallerImage then
 * uses to cut the section out. The archive and file date tests need no PE file and set their
 * fields by hand.
 */
#include "package/engine_image.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/checksum.h"
#include "package/archive_reader.h"
#include "package/file_date.h"
#include "package_writer.h"

using namespace testpkg;

namespace {

// The section table starts at 0x80 + 24 + 224 = 0x178, after the 4-byte signature, the 20-byte
// file header and the optional header. Entries take 40 bytes, so the fourth, `.setup`, is at
// kTable + 120.
const uint32_t kPe = 0x80, kOptional = 224, kTable = kPe + 24 + kOptional, kAlign = 0x1000;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A PE file with four 0x200-byte sections, `.setup` last, then a trailer.
Bytes FakeEngine(const char* lastName = ".setup") {
  // The raw sections start at 0x400, 0x600, 0x800 and 0xA00, the 16-byte trailer at 0xC00. The
  // tests below use 0xA00 and 0xC00 as plain numbers, so a change here must reach them.
  Bytes f(0x400 + 4 * 0x200 + 16, 0);
  f[0] = 'M', f[1] = 'Z';
  Put32(f, 0x3C, kPe);
  f[kPe + 6] = 4;
  f[kPe + 20] = uint8_t(kOptional);
  Put32(f, kPe + 32, 0x800);      // initialized data
  Put32(f, kPe + 56, kAlign);     // section alignment
  Put32(f, kPe + 80, 0x5000);     // size of image
  const char* names[] = {".text", ".data", ".rsrc", lastName};
  for (int i = 0; i < 4; ++i) {
    size_t e = kTable + 40 * i;
    memcpy(&f[e], names[i], strlen(names[i]));
    Put32(f, e + 8, 0x180);                // virtual size
    Put32(f, e + 12, 0x1000 * (i + 1));    // virtual address
    Put32(f, e + 16, 0x200);               // raw size
    Put32(f, e + 20, 0x400 + 0x200 * i);   // raw position
  }
  for (size_t i = 0x400; i < f.size(); ++i) f[i] = uint8_t(i * 13);
  return f;
}

bool ReadBytes(void* context, int64_t position, void* out, int32_t n) {
  const Bytes& b = *static_cast<const Bytes*>(context);
  // The sign is tested first, since the cast would turn a negative position into a huge one.
  if (position < 0 || size_t(position) + size_t(n) > b.size()) return false;
  memcpy(out, b.data() + position, size_t(n));
  return true;
}


}  // namespace

TEST(FindPackageSection, FindsTheSectionAndReportsBrokenTables) {
  Bytes engine = FakeEngine();
  PackageSection s;
  ASSERT_EQ(FindPackageSection(ReadBytes, &engine, int64_t(engine.size()), s), 0);
  EXPECT_EQ(s.index, 3u);
  EXPECT_EQ(s.rawPosition, 0xA00u);
  EXPECT_EQ(s.virtualAddress, 0x4000u);
  EXPECT_EQ(MappedPackageSize(s), 0x200u);  // raw size within the mapped 0x1000

  // 43 comes from the PE header position, 44 from the section count or table, 9 and 10 from the
  // raw position of `.setup`, here 0 and then far past the file's 0xC10 bytes. With 99 sections
  // the table would end at 0x178 + 99 * 40 = 4336, past the file's 3088, and the spoiled name
  // keeps the fourth entry from matching.
  struct Case {
    int code;
    std::function<void(Bytes&)> breakIt;
  } const cases[] = {
      {43, [](Bytes& b) { b[0x3C] = 0x3F; }},
      {43, [](Bytes& b) { b[0x3D] = 0x10, b[0x3C] = 1; }},  // 0x1001
      {43, [](Bytes& b) { b.resize(0x3D); }},
      {44, [](Bytes& b) { b[kPe + 6] = 3; }},
      {44, [](Bytes& b) { b[kPe + 6] = 100; }},
      {44, [](Bytes& b) { b[kPe + 6] = 99, b[kTable + 121] = 'x'; }},  // the table runs past the file
      {9, [](Bytes& b) { Put32(b, kTable + 120 + 20, 0); }},
      {10, [](Bytes& b) { Put32(b, kTable + 120 + 20, 0x100000); }},
      {kNoPackageSection, [](Bytes& b) { b[kTable + 120 + 1] = 'x'; }},
  };
  for (const Case& c : cases) {
    Bytes b = FakeEngine();
    c.breakIt(b);
    PackageSection t;
    EXPECT_EQ(FindPackageSection(ReadBytes, &b, int64_t(b.size()), t), c.code);
  }
  // A name that only begins with ".setup" is not the section.
  Bytes longer = FakeEngine(".setupX");
  EXPECT_EQ(FindPackageSection(ReadBytes, &longer, int64_t(longer.size()), s), kNoPackageSection);
}

TEST(EngineImage, ChecksumFromAfterThePeChecksumField) {
  Bytes engine = FakeEngine();
  PackageSection s;
  s.peHeaderPosition = kPe;
  PackageHeader h;
  String before(reinterpret_cast<const char*>(engine.data()), 0xA00);
  // Covers kPe + 92 = 0xDC up to 0xA00. The ^ 1 makes the value wrong, so the next check passes
  // only if nothing is compared; the second ^ 1 restores it.
  h.engineChecksum = PackageChecksum(engine.data() + kPe + 92, 0xA00 - kPe - 92) ^ 1;
  EXPECT_EQ(VerifyEngineImage(s, h, 0, before), 0);  // without the flag: not checked at all
  h.engineChecksum ^= 1;
  const uint64_t verify = FlagMask(kFlagVerifyEngineImage);
  EXPECT_EQ(VerifyEngineImage(s, h, verify, before), 0);
  before.Data()[kPe + 91] ^= 1;  // the PE checksum field is not covered
  EXPECT_EQ(VerifyEngineImage(s, h, verify, before), 0);
  before.Data()[kPe + 92] ^= 1;
  EXPECT_EQ(VerifyEngineImage(s, h, verify, before), 40);
}

TEST(EngineImage, UninstallerImageDropsTheSectionAndStaysValid) {
  Bytes engine = FakeEngine();
  PackageSection s;
  ASSERT_EQ(FindPackageSection(ReadBytes, &engine, int64_t(engine.size()), s), 0);
  String before(reinterpret_cast<const char*>(engine.data()), 0xA00);
  String trailing(reinterpret_cast<const char*>(engine.data()) + 0xC00, 16);
  MakeUninstallerImage(s, before, trailing);
  const uint8_t* img = reinterpret_cast<const uint8_t*>(before.Data());
  ASSERT_EQ(before.Length(), 0xA00 + 16);
  EXPECT_EQ(img[kPe + 6], 3);
  // 0x800 less the 0x200 raw bytes of `.setup`. The image size below is 0x3000 + 0x180 = 0x3180,
  // rounded up to the next multiple of 0x1000.
  EXPECT_EQ(Get32(img + kPe + 32), 0x600u);
  EXPECT_EQ(Get32(img + kPe + 80), 0x4000u);  // end of .rsrc, aligned
  EXPECT_EQ(Get32(img + kPe + 80) % kAlign, 0u);
  EXPECT_EQ(img[kTable + 120], 0);  // the slot of `.setup` is now the bytes past the table
  EXPECT_EQ(memcmp(img + kTable + 80, ".rsrc", 5), 0);
  EXPECT_EQ(memcmp(img + 0xA00, engine.data() + 0xC00, 16), 0);  // trailer follows directly
}

TEST(EngineImage, ArchivePlaceAndChecksum) {
  Bytes section(100, 7);
  PackageHeader st;
  st.archiveOffset = 60;
  st.archiveEnd = 100;
  st.archiveLength = 40;
  const uint8_t* archive = nullptr;
  size_t length = 0;
  ASSERT_EQ(ArchiveInSection(st, section.data(), 100, archive, length), 0);
  EXPECT_EQ(archive, section.data() + 60);
  st.archiveChecksum = PackageChecksum(archive, length);
  EXPECT_EQ(VerifyArchiveChecksum(st, archive, length), 0);
  st.archiveChecksum ^= 1;
  EXPECT_EQ(VerifyArchiveChecksum(st, archive, length), 55);
  // 60 + 39 = 99 misses archiveEnd. In the last case 60 + 140 = 200 agrees with archiveEnd, so
  // only the section's 100 bytes rule it out.
  st.archiveLength = 39;
  EXPECT_EQ(ArchiveInSection(st, section.data(), 100, archive, length), 46);
  st.archiveLength = 140, st.archiveEnd = 200;  // claims more than the section holds
  EXPECT_EQ(ArchiveInSection(st, section.data(), 100, archive, length), 46);
}

TEST(PackageFileDate, OrderAndText) {
  PackageFileDate none, dateOnly, early, late;
  dateOnly.year = 2020, dateOnly.month = 5, dateOnly.day = 6;
  early = dateOnly, early.hour = 1, early.minute = 2, early.second = 3;
  late = early, late.second = 4;
  EXPECT_LT(ComparePackageFileDates(dateOnly, none), 0);
  EXPECT_GT(ComparePackageFileDates(none, dateOnly), 0);
  EXPECT_GT(ComparePackageFileDates(dateOnly, early), 0);  // no time is greater
  EXPECT_LT(ComparePackageFileDates(early, dateOnly), 0);
  EXPECT_EQ(ComparePackageFileDates(dateOnly, dateOnly), 0);
  EXPECT_LT(ComparePackageFileDates(early, late), 0);
  PackageFileDate nextYear = dateOnly;
  // The month goes back to 1 so that the check passes only if the year outranks it.
  nextYear.year = 2021, nextYear.month = 1;
  EXPECT_LT(ComparePackageFileDates(late, nextYear), 0);
  // Day, minute and second are padded to two digits; month and hour are not.
  EXPECT_STREQ(PackageFileDateText(early).Text(), "2020/5/06 1:02:03");
}
