/*
 * Parses the package header and turns the stored settings into plain bytes. ReadPackageHeader
 * walks the bytes in stored order with a PackageReader and leaves pointers to the size list and
 * the settings in PackageHeader. UnpackSettings and PackageFileSize work from that header later,
 * so the package bytes must still be in memory when they run.
 */
#include "package/package_header.h"

#include "common/package_format.h"
#include "common/scramble.h"
#include "common/version_compare.h"
#include "package/inflate.h"
#include "package/package_reader.h"

namespace {

// Builds the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: 01 02 00 00 gives 513.
uint32_t LoadLE(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int ReadPackageHeader(const uint8_t* package, uint32_t size, PackageHeader& h, String& version) {
  PackageReader r(package, size);
  // The reader returns zeros for missing bytes, so here and below the value test is paired with
  // Overrun(); a zero alone could pass as a stored value.
  if (r.U32() != kPackageMagic || r.Overrun()) return kCorruptBadMagic;
  version = r.Text();
  if (r.Overrun()) return kCorruptBadMagic;
  // The version is compared before any later item is read, since the layout that follows is the
  // one of kEngineFormatVersion.
  if (CompareVersions(version.Text(), kEngineFormatVersion) != 0) return kPackageVersionMismatch;
  h.ProductFlags2 = r.U32();
  h.storedSettingsSize = r.U32();
  if (r.Overrun() || h.storedSettingsSize < 1 || h.storedSettingsSize >= kMaxStoredSettings) return kCorruptSettingsSize;
  h.settingsWord = r.U32();
  if (r.Overrun()) return kCorruptSettingsChecksum;
  h.engineChecksum = r.U32();
  h.archiveEnd = r.I32();
  if (r.Overrun() || h.archiveEnd < 0) return kCorruptArchiveEnd;
  h.fileCount = r.I32();
  if (r.Overrun() || h.fileCount < 0) return kCorruptFileCount;
  h.archiveLength = r.I32();
  if (r.Overrun() || h.archiveLength < 0) return kCorruptArchiveLength;
  h.archiveChecksum = r.U32();
  if (r.Overrun()) return kCorruptArchiveChecksum;
  // The list's length is worked out in 64 bits: on the 32-bit engine
  // count x 4 of a count of 2^30 or more would wrap and pass the bounds check.
  uint64_t listBytes = uint64_t(uint32_t(h.fileCount)) * 4;
  if (listBytes > r.Remaining()) return kCorruptFileSizeList;
  h.fileSizes = r.Take(size_t(listBytes));
  if (!h.fileSizes) return kCorruptFileSizeList;
  // Checks the whole list once, so PackageFileSize can hand out entries without testing them
  // against kMaxFileSize again.
  for (int32_t i = 0; i < h.fileCount; ++i) {
    if (LoadLE(h.fileSizes + 4 * size_t(i)) > kMaxFileSize) return kCorruptFileSizeList;
  }
  // The key bytes lie between the size list and the settings, and are present only with this flag;
  // reading them at another point would shift everything after them.
  if (HasFlag(h.ProductFlags2, kFlags2Enciphered)) {
    const uint8_t* key = r.Take(kPackageKeyBytes);
    if (!key) return kCorruptSettingsSize;
    BlowfishSetKey(h.blowfishState, key, kPackageKeyBytes);
  }
  h.storedSettings = r.Take(h.storedSettingsSize);
  if (!h.storedSettings) return kCorruptSettingsSize;
  h.archiveOffset = uint32_t(r.Position());
  return 0;
}

int UnpackSettings(const PackageHeader& h, String& settings) {
  // Both branches below change the bytes in place, so they work on a copy and the package bytes
  // stay as stored.
  String copy(reinterpret_cast<const char*>(h.storedSettings), int32_t(h.storedSettingsSize));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(copy.Data());
  size_t length = h.storedSettingsSize;
  if (HasFlag(h.ProductFlags2, kFlags2Enciphered)) {
    // The length that comes back replaces the stored one for the inflate step.
    length = BlowfishOpenSealed(h.blowfishState, bytes, length);
  } else {
    ScrambleXor(bytes, length, h.settingsWord);
  }
  if (!InflatePackageData(bytes, length, settings)) return kCorruptSettingsInflate;
  return 0;
}

uint32_t PackageFileSize(const PackageHeader& h, int32_t i) {
  if (!h.fileSizes || i < 0 || i >= h.fileCount) return 0;
  return LoadLE(h.fileSizes + 4 * size_t(i));
}
