#include "package/package_header.h"

#include "common/blowfish.h"
#include "common/package_format.h"
#include "common/scramble.h"
#include "common/version_compare.h"
#include "engine/setup_state.h"
#include "package/inflate.h"
#include "package/package_reader.h"
#include "package/settings_reader.h"

int ReadPackageHeader(SetupState& state, String& version, const uint8_t*& stored, uint32_t& storedSize) {
  PackageReader r(state.packageBase, state.packageSize);
  if (r.U32() != kPackageMagic || r.Overrun()) return kCorruptBadMagic;
  version = r.Text();
  if (r.Overrun()) return kCorruptBadMagic;
  if (CompareVersions(version.Text(), kEngineFormatVersion) != 0) return kPackageVersionMismatch;
  state.ProductFlags2 = r.U32();
  storedSize = r.U32();
  if (r.Overrun() || storedSize < 1 || storedSize >= kMaxStoredSettings) return kCorruptSettingsSize;
  state.settingsWord = r.U32();
  if (r.Overrun()) return kCorruptSettingsChecksum;
  state.engineChecksum = r.U32();
  state.archiveEnd = r.I32();
  if (r.Overrun() || state.archiveEnd < 0) return kCorruptArchiveEnd;
  state.fileCount = r.I32();
  if (r.Overrun() || state.fileCount < 0) return kCorruptFileCount;
  state.archiveLength = r.I32();
  if (r.Overrun() || state.archiveLength < 0) return kCorruptArchiveLength;
  state.archiveChecksum = r.U32();
  if (r.Overrun()) return kCorruptArchiveChecksum;
  state.fileSizes = r.Take(size_t(state.fileCount) * 4);
  if (!state.fileSizes) return kCorruptFileSizeList;
  for (int32_t i = 0; i < state.fileCount; ++i) {
    const uint8_t* p = state.fileSizes + 4 * size_t(i);
    uint32_t size = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    if (size > kMaxFileSize) return kCorruptFileSizeList;
  }
  if (HasFlag(state.ProductFlags2, kFlags2Enciphered)) {
    const uint8_t* key = r.Take(kPackageKeyBytes);
    if (!key) return kCorruptSettingsSize;
    BlowfishSetKey(state.blowfishState, key, kPackageKeyBytes);
  }
  stored = r.Take(storedSize);
  if (!stored) return kCorruptSettingsSize;
  state.archiveOffset = uint32_t(r.Position());
  return 0;
}

int UnpackSettings(SetupState& state, const uint8_t* stored, uint32_t storedSize, String& settings) {
  String copy(reinterpret_cast<const char*>(stored), int32_t(storedSize));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(copy.Data());
  size_t length = storedSize;
  if (HasFlag(state.ProductFlags2, kFlags2Enciphered)) {
    length = BlowfishOpenSealed(state.blowfishState, bytes, length);
  } else {
    ScrambleXor(bytes, length, state.settingsWord);
  }
  if (!InflatePackageData(bytes, length, settings)) return kCorruptSettingsInflate;
  return 0;
}

int LoadPackage(SetupState& state, String& version) {
  const uint8_t* stored = nullptr;
  uint32_t storedSize = 0;
  if (int code = ReadPackageHeader(state, version, stored, storedSize)) return code;
  String settings;
  if (int code = UnpackSettings(state, stored, storedSize, settings)) return code;
  return ReadSettings(state, settings);
}

String VersionMismatchText(const SetupState& state, const String& version) {
  String text;
  text.AppendFormat("The installer version (%s) does not match the version of %s (%s).  Close all applications and "
                    "reinstall %s.",
                    kEngineFormatVersion, state.engineTitle.Text(), version.Text(), state.engineTitle.Text());
  return text;
}
