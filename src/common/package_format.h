// The installation package's format: the numbers that the engine and the
// builder must agree on byte for byte. All numbers in a package are
// little-endian; texts are 8-bit and NUL-terminated.
#pragma once
#include <cstdint>

// ---- Container -------------------------------------------------------------

// The engine's last PE section holds the package.
const char kPackageSectionName[] = ".setup";

// ---- Header, at the start of the section, items in this order ----------------
//  1  u32   kPackageMagic                                   (kCorruptBadMagic)
//  2  text  builder's engine version, == kEngineFormatVersion by CompareVersions
//  3  u32   ProductFlags2 (bits below)
//  4  u32   stored settings size, 1 <= n < kMaxStoredSettings (kCorruptSettingsSize)
//  5  u32   settings word: XOR mask of the stored settings (when not enciphered)
//           and checksum of the unpacked settings         (kCorruptSettingsChecksum)
//  6  u32   checksum of the engine image (file bytes from PE header + 92 up to
//           the section's raw data)                        (kCorruptEngineChecksum)
//  7  i32   archive end, relative to the section start, >= 0 (kCorruptArchiveEnd)
//  8  i32   number of file records, >= 0                 (kCorruptFileCount)
//  9  i32   archive length, >= 0                          (kCorruptArchiveLength)
// 10  u32   checksum of the archive                        (kCorruptArchiveChecksum)
// 11  u32 x item 8: each file's data size, 0..kMaxFileSize (kCorruptFileSizeList)
// 12  8     Blowfish key, only with kFlags2Enciphered
// 13  item 4 bytes: stored settings block (scrambled or enciphered, after zlib)
// 14  item 9 bytes: archive, unless the settings' archiveAtEnd puts it at the
//           end of the file
const uint32_t kPackageMagic = 0xA4F23DE5u;
const char kEngineFormatVersion[] = "28.0.3";
const uint32_t kMaxStoredSettings = 0x3200000u;  // exclusive
const uint32_t kMaxFileSize = 0x40000000u;       // inclusive
const uint32_t kPackageKeyBytes = 8;

// Offset of the first byte covered by the engine-image checksum, from the PE
// header position (just after the PE checksum field).
const uint32_t kEngineChecksumFrom = 92;

// ---- Settings block ----------------------------------------------------------
const uint32_t kSettingsEndMarker = 0xD3E82B97u;
const uint32_t kMaxStageMinimumTime = 10000;  // exclusive
const int32_t kMaxLicenseTexts = 20;
const int32_t kMaxReadmeTexts = 20;
const int32_t kMaxBitmapSize = 100;
const int32_t kMaxDeletions = 1001;
const int32_t kMaxAssociations = 1000;
const int32_t kMaxShortcuts = 1000;
const int32_t kMaxUninstallValues = 1000;
const int32_t kMaxProgramsToClose = 1000;
const int kReservedSettingsBytes = 20;  // field 49
const int kPageSettingCount = 9;        // field 65
const char kDeletionListEnd[] = "~~THE END~~";
const char kProgramListEnd[] = "~~THE~END~~";

// Language table (last item of the settings block).
const int kMaxLanguages = 200;
const int32_t kMaxMessages = 10000;

// ---- Archive -----------------------------------------------------------------
// Block: u32 stored length L (1 .. bytes left), u32 checksum of the L bytes,
// L bytes (enciphered when kFlags2Enciphered; zlib when kFlagCompressedBlocks).
// Unpacked blocks form one stream of records: u32 body length n, n bytes.
// The 4-byte length never straddles two blocks.
// Record body: name, u32 kind, u32 flags, u32 attributes, 24-byte date,
// description, [icon: only with file flag bit 0 or 1], arguments, destination,
// working directory, [u32 UI level: only kind kFileMsiPackage],
// data (size from the header's list), u32 checksum of the data.
const uint32_t kKeepAttributes = 0xFFFFFFFFu;
const uint32_t kSettableAttributes = 0x1127u;  // RO, hidden, system, archive, temp, not indexed
const int kFileDateBytes = 24;
const uint32_t kFileFlagIconMask = 0x3u;  // file flag bits 0 and 1 carry an icon text
// The file kinds of a record; 2 and 3 are not kinds.
enum FileKind : uint32_t {
  kFileOrdinary = 0,
  kFileShared = 1,
  kFileFont = 4,
  kFileStartup = 5,
  kFileSystem = 6,
  kFileComServer = 7,
  kFileTypeLibrary = 8,
  kFileVersioned = 9,
  kFileDriver = 10,
  kFileMsiPackage = 11,  // an installer package, with a user-interface level
  kFileApplet = 12,
};
const uint32_t kMaxFileKind = kFileApplet;

// ---- ProductFlags2 (header item 3), bit numbers --------------------------------
enum ProductFlag2Bit : int {
  kFlags2ReinstallBatchSameVersion = 0,
  kFlags2RestorePoint = 1,
  kFlags2LaunchChecked = 2,
  kFlags2OpenFirstChecked = 3,
  kFlags2OpenSecondChecked = 4,
  kFlags2MakeUninstallerImage = 5,
  kFlags2NamedPreBatch = 6,
  kFlags2NamedPostBatch = 7,
  kFlags2NamedUpgradeBatch = 8,
  kFlags2NamedReinstallBatch = 9,
  kFlags2ButtonPictures = 10,
  kFlags2NoShortcutsOnRemovable = 11,
  kFlags2Enciphered = 12,
  kFlags2RecordInstallLocation = 13,
  kFlags2ProductDesktopFolder = 14,
};

// ---- ProductFlags (settings field 1), bit numbers -------------------------------
enum ProductFlagBit : int {
  kFlagUninstallEarlierFirst = 0,
  kFlagUninstallerInStartMenu = 1,
  kFlagMakeUninstaller = 2,
  kFlagGreetingInAutomatic = 3,
  kFlagAskBeforeFontRemoval = 4,
  kFlagCompressedBlocks = 5,
  kFlagAlwaysWriteLog = 6,
  kFlagShowChooseDir = 7,
  kFlagSingleInstallerLock = 8,
  kFlagSilentUninstall = 9,
  kFlagRemoveInstallTree = 10,
  kFlagReplaceNewFilesAtRestart = 11,
  kFlagAddToPath = 12,
  kFlagRestartNeeded = 14,
  kFlagBackgroundBitmap = 15,
  kFlagMasterProduct = 16,
  kFlagAskSharedRemoval = 17,
  kFlagVerifyWrittenFiles = 18,
  kFlagClearAttributesOnFailure = 19,
  kFlagDetailedLog = 20,
  kFlagCancelDisabled = 21,
  kFlagNoFinalMessage = 22,
  kFlagHiddenPreBatch = 23,
  kFlagHiddenPostBatch = 24,
  kFlagHiddenExitBatch = 25,
  kFlagHiddenUninstallBatch1 = 26,
  kFlagHiddenUninstallBatch2 = 27,
  kFlagNoEarlierInstallQuestion = 28,
  kFlagNoBackgroundWindow = 29,
  kFlagConfirmInstallDir = 31,
  kFlagVerifyEngineImage = 32,
  kFlagUninstallerOnDesktop = 33,
  kFlagShowStartMenu = 34,
  kFlagErrorsInAutomatic = 35,
  kFlagCompareVersions = 36,
  kFlagRefuseNetworkDir = 37,
  kFlagUninstallerInDataFolder = 38,
  kFlagBackgroundMaximized = 40,
  kFlagAskRestartInAutomatic = 41,
  kFlagNoGreeting = 43,
  kFlagWarnEarlierInstall = 44,
  kFlagRestartAfterUninstall = 45,
  kFlagWriteReadmeFiles = 46,
  kFlagWriteLicenseFiles = 47,
  kFlagFixedProgressText = 49,
  kFlagGrantInstallDirRights = 50,
  kFlagShowProgress = 51,
  kFlagPackageIcon = 52,
  kFlagRebootDat = 53,
  kFlagKeepInstallLog = 54,
  kFlagRefuseRemovableDir = 55,
  kFlagNoUninstallerOnRemovable = 56,
  kFlagOfferLog = 57,
  kFlagBindExecutables = 58,
  kFlagLogShortcut = 59,
  kFlagHiddenUpgradeBatch = 60,
  kFlagHiddenReinstallBatch = 61,
  kFlagGrantSharedRights = 62,
};

inline bool HasFlag(uint64_t word, int bit) { return (word >> bit) & 1u; }
inline uint64_t FlagMask(int bit) { return uint64_t(1) << bit; }

// ---- Corrupt-package codes ---------------------------------------------------
enum CorruptCode : int {
  kCorruptNegativeWriteSize = 5,
  kCorruptNoRawPosition = 9,
  kCorruptCannotSeekSection = 10,
  kCorruptStageTime = 19,
  kCorruptBadMagic = 20,
  kCorruptSettingsSize = 22,
  kCorruptLicenseCount = 24,
  kCorruptSettingsChecksum = 25,
  kCorruptReadmeCount = 26,
  kCorruptFileCount = 27,
  kCorruptFileSizeList = 28,
  kCorruptArchiveLength = 29,
  kCorruptLanguageCount = 30,
  kCorruptMessageCount = 31,
  kCorruptEndMarker = 32,
  kCorruptImageUnreadable = 35,
  kCorruptAssociationCount = 36,
  kCorruptUninstallValueCount = 37,
  kCorruptDeletionCount = 38,
  kCorruptBitmapSize = 39,
  kCorruptEngineChecksum = 40,
  kCorruptProgramCount = 41,
  kCorruptTrailerUnreadable = 42,
  kCorruptPeHeaderPosition = 43,
  kCorruptSectionCount = 44,
  kCorruptArchiveEnd = 45,
  kCorruptArchiveLengthDiffers = 46,
  kCorruptSettingsInflate = 47,
  kCorruptShortcutCount = 48,
  kCorruptArchiveChecksum = 55,
  kCorruptBlockInflate = 60,
  kCorruptBlockTooShort = 61,
  kCorruptBlockChecksum = 62,
  kCorruptBlockTooLong = 63,
  kCorruptDeletionDate = 65,
  kCorruptEmptyFileName = 70,
  kCorruptNegativeFileSize = 71,
  kCorruptFileTooLarge = 72,
  kCorruptArchiveLeftOver = 80,
  kCorruptRecordsLeftOver = 83,
  kCorruptFirewallEntry = 90,
  kCorruptFileChecksum = 100,
  kCorruptFileKind = 110,
  // A name joined to one of the engine's folders (a file's name or
  // destination, a shortcut's name, the start-menu group) leaves the folder,
  // names a device or a stream, or is one Windows would change.
  kCorruptUnsafeName = 111,
};
