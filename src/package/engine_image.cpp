/*
 * Locates the package section in a PE file, checks the engine bytes and the archive against the
 * header, and rewrites the PE headers for an uninstaller without the package. FindPackageSection
 * comes first: the PackageSection it fills gives the other section functions their offsets and
 * sizes. The archive is checked in two steps, its place and length by ArchiveInSection, then its
 * content by VerifyArchiveChecksum.
 */
#include "package/engine_image.h"

#include <cstring>

#include "common/checksum.h"
#include "common/package_format.h"

namespace {

const uint32_t kSectionEntrySize = 40;

// Numbers are put together byte by byte, low byte first, so unaligned file offsets are fine.
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v), Put16(p + 2, v >> 16); }

// Rounds up in 64 bits so the addition cannot wrap: 0x1234 at 0x1000 gives 0x2000. An alignment of
// 0 leaves the value as it is.
uint32_t AlignUp(uint64_t value, uint32_t alignment) {
  if (alignment == 0) return uint32_t(value);
  return uint32_t((value + alignment - 1) / alignment * alignment);
}

}  // namespace

int FindPackageSection(ReadAtFunction read, void* context, int64_t fileSize, PackageSection& s) {
  uint8_t b[40];
  if (!read(context, 0x3C, b, 2)) return kCorruptPeHeaderPosition;
  s.peHeaderPosition = Get16(b);
  if (s.peHeaderPosition < 0x40 || s.peHeaderPosition > 0x1000) return kCorruptPeHeaderPosition;
  if (!read(context, s.peHeaderPosition + 6, b, 2)) return kCorruptSectionCount;
  s.sectionCount = Get16(b);
  if (s.sectionCount < 4 || s.sectionCount > 99) return kCorruptSectionCount;
  if (!read(context, s.peHeaderPosition + 20, b, 2)) return kCorruptSectionCount;
  uint32_t optionalSize = Get16(b);
  s.sectionAlignment = 0;
  // The field ends at byte 36 of the optional header. A shorter header or a failed read leaves 0,
  // which MappedPackageSize replaces with 0x1000.
  if (optionalSize >= 36 && read(context, s.peHeaderPosition + 24 + 32, b, 4)) s.sectionAlignment = Get32(b);
  s.tablePosition = s.peHeaderPosition + 24 + optionalSize;
  for (uint32_t i = 0; i < s.sectionCount; ++i) {
    if (!read(context, s.tablePosition + i * kSectionEntrySize, b, kSectionEntrySize)) return kCorruptSectionCount;
    // A section name of eight characters has no terminator in the file; the ninth byte supplies it
    // for strcmp.
    char name[9] = {};
    memcpy(name, b, 8);
    if (strcmp(name, kPackageSectionName) != 0) continue;
    s.index = i;
    s.virtualSize = Get32(b + 8);
    s.virtualAddress = Get32(b + 12);
    s.rawSize = Get32(b + 16);
    s.rawPosition = Get32(b + 20);
    if (s.rawPosition == 0) return kCorruptNoRawPosition;
    if (int64_t(s.rawPosition) > fileSize) return kCorruptCannotSeekSection;
    return 0;
  }
  return kNoPackageSection;
}

uint32_t MappedPackageSize(const PackageSection& s) {
  if (s.virtualSize == 0) return s.rawSize;
  // For example, virtual size 0x800 with alignment 0x1000 maps 0x1000 bytes, so a raw size of
  // 0x1200 is cut to 0x1000.
  uint32_t mapped = AlignUp(s.virtualSize, s.sectionAlignment ? s.sectionAlignment : 0x1000);
  return mapped < s.rawSize ? mapped : s.rawSize;
}

int VerifyEngineImage(const PackageSection& section, const PackageHeader& header, uint64_t productFlags,
                      const String& before) {
  if (!HasFlag(productFlags, kFlagVerifyEngineImage)) return 0;
  uint32_t from = section.peHeaderPosition + kEngineChecksumFrom;
  uint32_t length = uint32_t(before.Length());
  // When the start lies past the end, the checksum of no bytes is compared, as length - from would
  // wrap.
  uint32_t sum = from <= length ? PackageChecksum(before.Data() + from, length - from) : PackageChecksum(nullptr, 0);
  return sum == header.engineChecksum ? 0 : kCorruptEngineChecksum;
}

void MakeUninstallerImage(const PackageSection& section, String& before, const String& trailing) {
  // Appending can move the buffer, so it must come before img is taken. The early return below
  // leaves the joined bytes with their headers unchanged.
  before.Append(trailing);
  uint8_t* img = reinterpret_cast<uint8_t*>(before.Data());
  uint32_t size = uint32_t(before.Length());
  uint32_t pe = section.peHeaderPosition;
  uint32_t rawSize = section.rawSize;
  uint32_t table = section.tablePosition;
  uint32_t count = section.sectionCount;
  // The header area must be inside the bytes before the section.
  if (uint64_t(pe) + 88 > size || uint64_t(table) + uint64_t(count) * kSectionEntrySize > size) return;
  Put16(img + pe + 6, count - 1);
  uint32_t initialized = Get32(img + pe + 32);
  // Stops at 0 where the subtraction would wrap.
  Put32(img + pe + 32, initialized > rawSize ? initialized - rawSize : 0);

  // Each slot from the package's on, up to and including the first slot
  // past the table, takes the 40 bytes after it (zeros beyond the header).
  uint32_t setupEnd = section.rawPosition + rawSize;
  // With 5 sections and the package in slot 3, slot 3 takes slot 4, slot 4 takes the 40 bytes past
  // the table, and slot 5 the 40 after those.
  for (uint32_t k = section.index; k <= count; ++k) {
    uint64_t at = uint64_t(table) + uint64_t(k) * kSectionEntrySize;
    if (at + kSectionEntrySize > size) break;
    uint64_t from = at + kSectionEntrySize;
    uint8_t next[kSectionEntrySize] = {};
    if (from + kSectionEntrySize <= size) memcpy(next, img + from, kSectionEntrySize);
    memcpy(img + at, next, kSectionEntrySize);
    // Only sections whose data followed the package in the file moved up.
    if (k + 1 < count && Get32(img + at + 20) >= setupEnd) Put32(img + at + 20, Get32(img + at + 20) - rawSize);
  }

  // SizeOfImage: the end of the last remaining section, aligned.
  uint32_t alignment = Get32(img + pe + 56);
  uint64_t end = 0;
  // The table has already been shifted, so its first count - 1 slots are the remaining sections. A
  // virtual size of 0 counts by its raw size.
  for (uint32_t k = 0; k + 1 < count; ++k) {
    const uint8_t* e = img + table + k * kSectionEntrySize;
    uint32_t extent = Get32(e + 8) ? Get32(e + 8) : Get32(e + 16);
    if (uint64_t(Get32(e + 12)) + extent > end) end = uint64_t(Get32(e + 12)) + extent;
  }
  uint32_t sizeOfImage = Get32(img + pe + 80);
  // If no section gives an end, the old size less the package's raw size is used, or 0.
  Put32(img + pe + 80, end ? AlignUp(end, alignment) : (sizeOfImage > rawSize ? sizeOfImage - rawSize : 0));
}

int ArchiveInSection(const PackageHeader& header, const uint8_t* package, uint32_t packageSize,
                     const uint8_t*& archive, size_t& length) {
  // The archive must lie inside the readable package bytes.
  if (uint32_t(header.archiveEnd) > packageSize || uint32_t(header.archiveEnd) < header.archiveOffset) {
    return kCorruptArchiveLengthDiffers;
  }
  // The end counts from the package's start: end 1000 and offset 200 give 800, which must equal
  // the header's length. The archive pointer is set only on success.
  length = uint32_t(header.archiveEnd) - header.archiveOffset;
  if (length != size_t(header.archiveLength)) return kCorruptArchiveLengthDiffers;
  archive = package + header.archiveOffset;
  return 0;
}

int VerifyArchiveChecksum(const PackageHeader& header, const uint8_t* archive, size_t length) {
  return PackageChecksum(archive, length) == header.archiveChecksum ? 0 : kCorruptArchiveChecksum;
}
