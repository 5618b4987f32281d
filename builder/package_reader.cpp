/*
 * Takes an installer apart and checks it on the way: the PE layout, then the header at the start
 * of the package section, the settings block, and finally the archive of file records.
 * ReadInstaller drives the order, because each part is needed to find or open the next: the header
 * gives sizes and the key, and the settings say whether blocks are compressed and where the
 * archive lies. Findings go through a shared Reading into the problems list of the result. A
 * finding that leaves later bytes readable is noted and reading goes on; one that makes them
 * meaningless ends the pass, and what was read so far is still returned.
 */
#include "package_reader.h"

#include <cctype>
#include <cstring>

#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "common/scramble.h"
#include "common/version_compare.h"
#include "zlib_stream.h"

namespace {

struct Reading {
  // A reference to the result being built, so the helpers fill the caller's object directly and it
  // must outlive the Reading.
  InstallerContents& c;
  void Problem(const std::string& what, int code = 0) {
    // Code 0 means the engine has no code of its own for this finding, so the sentence is stored
    // unchanged.
    c.problems.push_back(code ? what + " (the engine reports a corrupt package, code " + std::to_string(code) + ")" : what);
  }
};

// The date forms the engine's parser reads for conditional deletions: three
// numbers with "/", "." or "-" between them, optionally a time.
bool LooksLikeDate(const std::string& v) {
  int numbers = 0;
  size_t i = 0;
  // Each round takes one run of digits and, after the first two, one separator. "2024-1-5" gives
  // three numbers; "2024-1" fails because the text ends where a separator is due. The two
  // separators need not be the same.
  while (i < v.size() && numbers < 3) {
    // The cast matters: isdigit is undefined for negative values, which bytes above 127 can be
    // where char is signed.
    if (!std::isdigit(uint8_t(v[i]))) return false;
    while (i < v.size() && std::isdigit(uint8_t(v[i]))) ++i;
    ++numbers;
    if (numbers < 3) {
      if (i >= v.size() || std::strchr("/.-", v[i]) == nullptr) return false;
      ++i;
    }
  }
  // Only the shape is tested: whatever follows the third number is accepted, and ranges are not
  // looked at. An empty text or "1/2/" leaves the loop early with fewer than three numbers and is
  // refused.
  return numbers == 3;
}

// Reads the unpacked settings strictly in stored order. Fields carry no tags, so one read too many
// or too few shifts everything after it, and the order here must match what the settings writer
// produces. A bad count returns early with settingsRead still false, which makes ReadInstaller
// stop before the archive.
void ReadSettings(Reading& r, const Bytes& block) {
  InstallerContents& c = r.c;
  Settings& s = c.settings;
  ByteReader in(block);
  s.productFlags = in.U64();
  s.automaticOverride = in.U8();
  s.taskbarText = in.Text();
  s.displayTitle = in.Text();
  s.titleSize = in.Double();
  s.progressPosition = in.U32();
  // The sum covers the whole block, not just the fields read so far, and a mismatch does not stop
  // the reading.
  if (PackageChecksum(block.data(), block.size()) != c.settingsWord) {
    r.Problem("the checksum of the unpacked settings differs from the header's settings word", kCorruptSettingsChecksum);
  }
  s.stageMinimumTime = in.U16();
  if (s.stageMinimumTime >= kMaxStageMinimumTime) r.Problem("the minimum stage time is 10000 ms or more", kCorruptStageTime);
  s.shortcutMode = in.U8();
  s.uninstallerFileDate = in.Date();
  s.publisher = in.Text();
  s.productName = in.Text();
  s.productDescription = in.Text();
  s.bitness = in.U8();
  s.sharedBase = in.U8();
  s.sharedPath = in.Text();
  s.startMenu = in.Text();
  s.displayVersion = in.Text();
  s.defaultInstallDir = in.Text();
  s.productRegistry = in.Text();
  s.registryLines = in.Text();
  s.bitmapSize = in.I32();
  if (s.bitmapSize < 0 || s.bitmapSize > kMaxBitmapSize) r.Problem("the bitmap size is outside 0..100", kCorruptBitmapSize);
  s.stretchMode = in.I32();
  // Reads a count and then that many blobs. False means the count itself was out of range, so the
  // position of the next field is unknown and the caller has to give up.
  auto texts = [&](std::vector<Bytes>& out, int32_t max, const char* what, int code) -> bool {
    int32_t n = in.I32();
    if (n < 0 || n > max) {
      r.Problem(std::string("the number of ") + what + " (" + std::to_string(n) + ") is outside 0.." + std::to_string(max), code);
      return false;
    }
    // Testing ok() ends the loop as soon as the block runs out, instead of adding entries up to
    // the claimed count.
    for (int32_t i = 0; i < n && in.ok(); ++i) out.push_back(in.Blob());
    return true;
  };
  if (!texts(s.licenseTexts, kMaxLicenseTexts, "license texts", kCorruptLicenseCount)) return;
  if (!texts(s.readmeTexts, kMaxReadmeTexts, "readme texts", kCorruptReadmeCount)) return;
  s.uninstallSubdir = in.Text();
  s.uninstallerName = in.Text();
  s.uninstallKeyName = in.Text();
  s.installLocationValue = in.Text();
  s.headerTitle = in.Text();
  s.pictureFrame = in.U8();
  s.titleColor = in.U32();
  s.titleShadow = in.U8();
  s.titlePosition = in.U8();
  s.titleFont = in.Text();
  s.topColor = in.U32();
  s.bottomColor = in.U32();
  int32_t bitmap = in.I32();
  // The transparent index is stored only when there is a bitmap; reading it for a length of 0
  // would shift all later fields.
  if (bitmap > 0) {
    s.backgroundBitmap = in.Take(size_t(bitmap));
    s.bitmapTransparentIndex = in.I32();
  }
  s.copyrightPos = in.U8();
  if (s.copyrightPos) {
    s.copyrightColor = in.U32();
    s.copyrightSize = in.Double();
    s.copyrightText = in.Text();
    s.copyrightFont = in.Text();
  }
  // These two names are present only in a master product, so productFlags must have been read by
  // now.
  if (HasFlag(s.productFlags, kFlagMasterProduct)) {
    s.masterKeyName = in.Text();
    s.masterDisplayName = in.Text();
  }
  s.desktopFolderName = in.Text();
  s.desktopFolderIcon = in.Blob();
  s.preBatch = in.Text();
  s.postBatch = in.Text();
  s.exitBatch = in.Text();
  s.uninstallBatch1 = in.Text();
  s.uninstallBatch2 = in.Text();
  s.upgradeBatch = in.Text();
  s.reinstallBatch = in.Text();
  // Skipped, but they still have to be consumed to keep the following fields in place.
  in.Take(kReservedSettingsBytes);
  s.excludedSystems = in.U32();
  s.archiveAtEnd = in.U8() != 0;
  s.adminRequirement = in.U8();
  s.openOnExit1 = in.Text();
  s.launchOnExit = in.Text();
  s.openOnExit2 = in.Text();
  s.notifyInstall = in.Text();
  s.notifyUpgrade = in.Text();
  s.notifyDowngrade = in.Text();
  s.notifyReinstall = in.Text();
  s.notifyUninstall = in.Text();
  s.upgradeWarningVersion = in.Text();
  s.password = in.Text();
  s.uninstallFirstVersion = in.Text();
  s.firewallEntries = in.Text();
  {
    // One exception per line; CR, LF, CR LF and LF CR all end a line.
    const std::string& f = s.firewallEntries;
    size_t i = 0;
    while (i < f.size()) {
      size_t e = f.find_first_of("\r\n", i);
      std::string line = f.substr(i, e == std::string::npos ? std::string::npos : e - i);
      if (!line.empty()) {
        size_t fields = 1;
        // Fields are the semicolons plus one: "a;b;c;d" has three semicolons and so four fields.
        // Empty lines are not counted at all.
        for (char ch : line) fields += ch == ';';
        if (fields != 4) r.Problem("the firewall line \"" + line + "\" does not have exactly four fields", kCorruptFirewallEntry);
      }
      if (e == std::string::npos) break;
      i = e + 1;
      // Skips the second half of a two-character line end only when it differs from the first, so
      // CR LF is one end while LF LF stays two.
      if (i < f.size() && (f[i] == '\r' || f[i] == '\n') && f[i] != f[e]) ++i;
    }
  }
  for (int i = 0; i < kPageSettingCount; ++i) s.pageSettings[i] = in.I32();
  if (HasFlag(s.productFlags, kFlagMakeUninstaller)) s.uninstallerIcon = in.Blob();
  for (;;) {
    Deletion d;
    d.path = in.Text();
    // The list has no count; a path equal to the end text closes it. ok() is tested too, since a
    // block cut short would never deliver that text.
    if (!in.ok() || d.path == kDeletionListEnd) break;
    d.condition = in.U8();
    d.value = in.Text();
    d.flags = in.U8();
    // Only conditions 1 to 3 compare with a date; for others the value is not checked.
    if (d.condition >= 1 && d.condition <= 3 && !LooksLikeDate(d.value)) {
      r.Problem("the deletion of \"" + d.path + "\" compares with \"" + d.value + "\", which is not a date", kCorruptDeletionDate);
    }
    s.deletions.push_back(d);
    // Tested after the record is added, so a list that breaks the limit holds one record more than
    // allowed.
    if (s.deletions.size() > size_t(kMaxDeletions)) {
      r.Problem("there are more than 1001 deletion records", kCorruptDeletionCount);
      return;
    }
  }
  int32_t n = in.I32();
  if (n < 0 || n > kMaxAssociations) {
    r.Problem("the number of file associations is outside 0..1000", kCorruptAssociationCount);
    return;
  }
  for (int32_t i = 0; i < n && in.ok(); ++i) {
    Association a;
    a.flags = in.U32();
    a.extension = in.Text();
    a.fileType = in.Text();
    a.description = in.Text();
    a.verb = in.Text();
    a.verbLabel = in.Text();
    a.command = in.Text();
    a.language = in.Text();
    a.defaultIcon = in.Text();
    s.associations.push_back(a);
  }
  n = in.I32();
  if (n < 0 || n > kMaxShortcuts) {
    r.Problem("the number of shortcuts is outside 0..1000", kCorruptShortcutCount);
    return;
  }
  for (int32_t i = 0; i < n && in.ok(); ++i) {
    Shortcut k;
    k.target = in.Text();
    k.name = in.Text();
    k.icon = in.Text();
    k.arguments = in.Text();
    k.workingDir = in.Text();
    k.desktop = in.U8();
    k.startMenu = in.U8();
    k.startup = in.U8();
    k.extraFolder = in.Text();
    k.windowState = in.U8();
    k.keep = in.U8();
    s.shortcuts.push_back(k);
  }
  s.rootShortcutTarget = in.Text();
  s.rootShortcutName = in.Text();
  n = in.I32();
  if (n < 0 || n > kMaxUninstallValues) {
    r.Problem("the number of uninstall-key values is outside 0..1000", kCorruptUninstallValueCount);
    return;
  }
  for (int32_t i = 0; i < n && in.ok(); ++i) {
    UninstallValue v;
    v.name = in.Text();
    v.type = in.U8();
    v.data = in.Text();
    s.uninstallValues.push_back(v);
  }
  s.productIcon = in.Blob();
  for (;;) {
    ProgramToClose p;
    p.windowClass = in.Text();
    // The end text stands in the window class, and the other fields of that last entry are not
    // stored, so the test must come before they are read.
    if (!in.ok() || p.windowClass == kProgramListEnd) break;
    p.windowTitle = in.Text();
    p.displayName = in.Text();
    p.action = in.U8();
    p.when = in.U8();
    s.programsToClose.push_back(p);
    if (s.programsToClose.size() > size_t(kMaxProgramsToClose)) {
      r.Problem("there are more than 1000 programs to close", kCorruptProgramCount);
      return;
    }
  }
  int languages = in.U8();
  int32_t messages = in.I32();
  if (languages < 1 || languages > kMaxLanguages) {
    r.Problem("the number of languages is outside 1..200", kCorruptLanguageCount);
    return;
  }
  if (messages < 1 || messages > kMaxMessages) {
    r.Problem("the number of messages is outside 1..10000", kCorruptMessageCount);
    return;
  }
  // Sized only after both counts passed their range checks, which bounds the memory a damaged
  // block can ask for.
  c.languages.resize(size_t(languages));
  for (auto& l : c.languages) {
    l.name = in.Text();
    l.messages.resize(size_t(messages));
  }
  // Texts are stored message by message, with all languages side by side. With two languages the
  // order is message 0 in the first, message 0 in the second, then message 1 in the first.
  for (int32_t m = 0; m < messages && in.ok(); ++m) {
    for (auto& l : c.languages) l.messages[size_t(m)] = in.Text();
  }
  // The marker is the proof that the fields above were read in step: a shift anywhere would most
  // likely leave another number here.
  uint32_t end = in.U32();
  if (!in.ok() || end != kSettingsEndMarker) {
    r.Problem("the settings do not end with the end marker (cut short or misread)", kCorruptEndMarker);
    return;
  }
  // Surplus bytes are noted but do not make the settings unusable.
  if (in.left()) r.Problem(std::to_string(in.left()) + " bytes follow the settings' end marker");
  c.settingsRead = true;
}

// Works in two passes: first the blocks are checked, opened and joined into one stream, then the
// stream is cut into fileCount records. It needs the settings for the compression flag and the
// header's fileSizes, one per file. A null cipher means the blocks are not enciphered.
void ReadArchive(Reading& r, const uint8_t* archive, size_t length, const BlowfishState* cipher, bool keepData) {
  InstallerContents& c = r.c;
  const bool compressed = HasFlag(c.settings.productFlags, kFlagCompressedBlocks);
  // All blocks unpacked into one stream, remembering where blocks begin so
  // that a record length split between blocks is noticed.
  Bytes stream;
  std::vector<size_t> blockEnds;
  size_t pos = 0;
  while (pos < length) {
    // A block starts with 8 bytes, its length and its checksum, so a shorter remainder cannot be
    // one.
    if (length - pos < 8) {
      r.Problem("the archive ends with " + std::to_string(length - pos) + " bytes that are not a block", kCorruptBlockTooLong);
      return;
    }
    uint32_t l = LoadU32(archive + pos);
    uint32_t sum = LoadU32(archive + pos + 4);
    pos += 8;
    if (l < 1) {
      r.Problem("archive block " + std::to_string(c.blockCount + 1) + " has length 0", kCorruptBlockTooShort);
      return;
    }
    // Compared with what is left rather than by adding to pos, so a huge length cannot wrap
    // around.
    if (l > length - pos) {
      r.Problem("archive block " + std::to_string(c.blockCount + 1) + " is longer than the rest of the archive", kCorruptBlockTooLong);
      return;
    }
    // The sum is over the bytes as stored, so it has to be checked before deciphering and
    // inflating.
    if (PackageChecksum(archive + pos, l) != sum) {
      r.Problem("archive block " + std::to_string(c.blockCount + 1) + " fails its checksum", kCorruptBlockChecksum);
      return;
    }
    Bytes b(archive + pos, archive + pos + l);
    pos += l;
    // Opening happens in place and returns the length of the content, which is shorter than the
    // sealed block; the resize drops the rest. Deciphering comes before inflating, the reverse of
    // packing.
    if (cipher) b.resize(BlowfishOpenSealed(*cipher, b.data(), b.size()));
    if (compressed) {
      std::optional<Bytes> in = Inflate(b.data(), b.size());
      if (!in) {
        r.Problem("archive block " + std::to_string(c.blockCount + 1) + " cannot be inflated", kCorruptBlockInflate);
        return;
      }
      b.swap(*in);
    }
    stream.insert(stream.end(), b.begin(), b.end());
    // Ends are positions in the joined stream: unpacked blocks of 100 and 150 bytes give 100 and
    // 250.
    blockEnds.push_back(stream.size());
    ++c.blockCount;
  }
  size_t at = 0, block = 0;
  for (int32_t i = 0; i < c.fileCount; ++i) {
    while (block < blockEnds.size() && at >= blockEnds[block]) ++block;
    // The record's 4-byte length must lie within one block, while its contents may run on into the
    // next. With blocks ending at 100 and 250, a record at 98 has only 2 bytes left in its block
    // and is reported; one at 100 belongs to the second block and passes.
    if (block == blockEnds.size() || blockEnds[block] - at < 4) {
      r.Problem("file record " + std::to_string(i + 1) + " is missing or its length is split between blocks",
                kCorruptBlockTooLong);
      return;
    }
    uint32_t n = LoadU32(&stream[at]);
    at += 4;
    if (n > stream.size() - at) {
      r.Problem("file record " + std::to_string(i + 1) + " is longer than the archive", kCorruptBlockTooLong);
      return;
    }
    // Each record gets a reader limited to its own n bytes, so a bad field cannot run into the
    // next record. Moving `at` on right away keeps the next record findable whatever happens
    // inside this one.
    ByteReader in(&stream[at], n);
    at += n;
    ReadFileRecord f;
    FileEntry& e = f.entry;
    e.name = in.Text();
    e.kind = in.U32();
    e.flags = in.U32();
    e.attributes = in.U32();
    e.date = in.Date();
    e.description = in.Text();
    // The icon text, like uiLevel below, is stored only for the records that need it; reading it
    // unasked would misplace the fields after it.
    if (e.flags & kFileFlagIconMask) e.icon = in.Text();
    e.arguments = in.Text();
    e.destination = in.Text();
    e.workingDir = in.Text();
    if (e.kind == kFileMsiPackage) e.uiLevel = in.U32();
    std::string who = "file record " + std::to_string(i + 1) + " (\"" + e.name + "\")";
    if (e.name.empty()) r.Problem("file record " + std::to_string(i + 1) + " has an empty name", kCorruptEmptyFileName);
    if (e.kind == 2 || e.kind == 3 || e.kind > kMaxFileKind) r.Problem(who + " has the invalid kind " + std::to_string(e.kind), kCorruptFileKind);
    // The data size is not in the record but in the header's list, matched by position.
    f.size = c.fileSizes[size_t(i)];
    const uint8_t* data = in.here();
    // Data and its 4-byte checksum must both fit before the data is summed, because the sum reads
    // through the raw pointer and not through the reader.
    bool fits = in.Need(size_t(f.size) + 4);
    if (!fits) {
      r.Problem(who + " is too short for its fields, data and checksum");
    } else {
      in.Take(f.size);
      f.checksum = in.U32();
      if (PackageChecksum(data, f.size) != f.checksum) r.Problem(who + ": its data fails the checksum", kCorruptFileChecksum);
      if (keepData) f.data.assign(data, data + f.size);
      if (in.left()) r.Problem(who + " has " + std::to_string(in.left()) + " unread bytes after its checksum");
    }
    // A faulty record is kept as well, so positions in files stay in step with the record numbers
    // in the problems.
    c.files.push_back(std::move(f));
  }
  // Reached only when the records could all be cut out; the stream must then be used up exactly.
  if (at != stream.size()) r.Problem("the archive holds bytes after the last file record", kCorruptRecordsLeftOver);
}

}  // namespace

InstallerContents ReadInstaller(const Bytes& file, bool keepData) {
  InstallerContents c;
  Reading r{c};
  std::string error;
  std::optional<PeLayout> pe = ParsePe(file, &error);
  if (!pe) {
    r.Problem("the file is not a valid PE image: " + error);
    return c;
  }
  c.pe = *pe;
  if (pe->sectionCount < 4 || pe->sectionCount > 99) r.Problem("the number of sections is outside 4..99", kCorruptSectionCount);
  const PeSection* sec = pe->Find(kPackageSectionName);
  if (!sec) {
    r.Problem("there is no .setup section: this is a bare engine, not an installer");
    return c;
  }
  c.section = *sec;
  // Compares addresses, so sec has to point into pe->sections and not into the copy in c.pe.
  if (&pe->sections.back() != sec) r.Problem("the .setup section is not the last section");
  // Loader rules that Windows applies (Wine is more lenient).
  if (pe->sizeOfImage % pe->sectionAlignment) r.Problem("SizeOfImage is not a multiple of the section alignment");
  for (const PeSection& s : pe->sections) {
    if (s.rawSize % pe->fileAlignment || s.rawPointer % pe->fileAlignment) {
      r.Problem("section " + s.name + " has a raw size or position that is not a multiple of the file alignment");
    }
    // Widened to 64 bits because the sum of two 32-bit fields could wrap and seem to fit.
    if (uint64_t(s.rawPointer) + s.rawSize > file.size()) r.Problem("section " + s.name + " reaches past the end of the file");
    if (uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize) > pe->sizeOfImage) {
      r.Problem("section " + s.name + " lies outside SizeOfImage");
    }
  }
  // Taking the package off shrinks the image by the section's raw size, and what remains must
  // still be a valid SizeOfImage.
  if ((pe->sizeOfImage - sec->rawSize) % pe->sectionAlignment) {
    r.Problem("removing the package would leave a SizeOfImage that is not a multiple of the section alignment");
  }
  // A field of 0 counts as not set and is not compared.
  if (pe->checksum && pe->checksum != PeImageChecksum(file, pe->ChecksumOffset())) r.Problem("the PE checksum field is wrong");
  if (sec->rawPointer == 0) {
    r.Problem("the .setup section has raw position 0", kCorruptNoRawPosition);
    return c;
  }
  if (sec->rawPointer > file.size()) {
    r.Problem("the .setup section's raw data lies beyond the end of the file", kCorruptCannotSeekSection);
    return c;
  }
  const uint8_t* base = file.data() + sec->rawPointer;
  // In a file cut short the section header promises more than is there; the smaller number keeps
  // the reader inside the buffer.
  size_t available = std::min<size_t>(sec->rawSize, file.size() - sec->rawPointer);
  ByteReader in(base, available);
  if (in.U32() != kPackageMagic) {
    r.Problem("the package does not start with the magic number", kCorruptBadMagic);
    return c;
  }
  c.version = in.Text();
  // Another version is noted only; the rest is still read by the layout known here.
  if (CompareVersions(c.version.c_str(), kEngineFormatVersion) != 0) {
    r.Problem("the package was made for engine version " + c.version + ", not " + kEngineFormatVersion);
  }
  c.productFlags2 = in.U32();
  c.storedSize = in.U32();
  c.settingsWord = in.U32();
  c.engineChecksum = in.U32();
  c.archiveEnd = in.I32();
  c.fileCount = in.I32();
  c.archiveLength = in.I32();
  c.archiveChecksum = in.U32();
  if (!in.ok()) {
    r.Problem("the package header is cut short");
    return c;
  }
  if (c.storedSize < 1 || c.storedSize >= kMaxStoredSettings) r.Problem("the stored settings size is out of range", kCorruptSettingsSize);
  if (c.archiveEnd < 0) r.Problem("the archive end is negative", kCorruptArchiveEnd);
  if (c.fileCount < 0) r.Problem("the number of files is negative", kCorruptFileCount);
  if (c.archiveLength < 0) r.Problem("the archive length is negative", kCorruptArchiveLength);
  // These values size the reads that follow, so nothing after them can be found when they are
  // wrong. A negative archiveEnd does not stop here, since it is not used when the archive is at
  // the end of the file.
  if (c.fileCount < 0 || c.archiveLength < 0 || c.storedSize < 1 || c.storedSize >= kMaxStoredSettings) return c;
  for (int32_t i = 0; i < c.fileCount && in.ok(); ++i) {
    uint32_t size = in.U32();
    if (size > kMaxFileSize) r.Problem("file " + std::to_string(i + 1) + " has a size above 1 GiB", kCorruptFileSizeList);
    // Added even when too large, so that the index of a size remains the index of its file.
    c.fileSizes.push_back(size);
  }
  BlowfishState cipher;
  c.hasKey = (c.productFlags2 >> kFlags2Enciphered) & 1;
  if (c.hasKey) {
    Bytes k = in.Take(8);
    if (k.size() == 8) std::memcpy(c.key, k.data(), 8);
    BlowfishSetKey(cipher, c.key, 8);
  }
  Bytes stored = in.Take(c.storedSize);
  // One test covers the size list, the key and the settings. Past this point fileSizes holds
  // exactly fileCount entries, which ReadArchive relies on when it indexes them.
  if (!in.ok()) {
    r.Problem("the package section is shorter than its header and settings");
    return c;
  }
  // Everything before the settings, counted from the section's start and including the size list
  // and key. With 900 stored bytes and the reader at 1000, the header is 100.
  c.headerSize = in.pos() - c.storedSize;
  size_t archiveOffset = in.pos();
  if (c.hasKey) {
    stored.resize(BlowfishOpenSealed(cipher, stored.data(), stored.size()));
  } else {
    // The writer scrambles with the same call and the same word, and a second XOR restores the
    // bytes. This must precede Inflate.
    ScrambleXor(stored.data(), stored.size(), c.settingsWord);
  }
  std::optional<Bytes> settings = Inflate(stored.data(), stored.size());
  if (!settings) {
    r.Problem("the settings block cannot be inflated", kCorruptSettingsInflate);
    return c;
  }
  ReadSettings(r, *settings);
  // Without complete settings neither the compression flag nor archiveAtEnd can be relied on, so
  // the archive is left unread.
  if (!c.settingsRead) return c;

  // The engine image check covers the bytes before the section.
  uint32_t engineSum = PackageChecksum(file.data() + pe->peOffset + kEngineChecksumFrom,
                                       sec->rawPointer - pe->peOffset - kEngineChecksumFrom);
  // A difference is listed either way; the flag only decides which sentence is used.
  if (engineSum != c.engineChecksum) {
    r.Problem(HasFlag(c.settings.productFlags, kFlagVerifyEngineImage)
                  ? "the engine image checksum differs (code 40: the engine refuses to start)"
                  : "the engine image checksum differs (not checked by the engine: verify-engine-image is off)");
  }
  const uint8_t* archive;
  size_t length;
  if (!c.settings.archiveAtEnd) {
    archive = base + archiveOffset;
    // archiveEnd counts from the start of the section, not of the file: an end of 5000 with the
    // archive at 1000 gives 4000 bytes. An end before the archive gives 0 instead of wrapping, and
    // the length test below then compares that with the header.
    length = size_t(c.archiveEnd) >= archiveOffset ? size_t(c.archiveEnd) - archiveOffset : 0;
    if (archiveOffset + length > available) {
      r.Problem("the archive end lies beyond the .setup section", kCorruptArchiveLengthDiffers);
      return c;
    }
  } else {
    // Here the archive runs to the end of the file, past the section's raw data, so its length
    // comes from the file size and archiveEnd is not consulted.
    size_t from = sec->rawPointer + archiveOffset;
    archive = file.data() + from;
    length = from <= file.size() ? file.size() - from : 0;
  }
  if (length != size_t(c.archiveLength)) {
    r.Problem("the archive is " + std::to_string(length) + " bytes, the header says " + std::to_string(c.archiveLength),
              kCorruptArchiveLengthDiffers);
    return c;
  }
  if (PackageChecksum(archive, length) != c.archiveChecksum) {
    r.Problem("the archive fails its checksum", kCorruptArchiveChecksum);
    return c;
  }
  // The cipher set up for the settings serves the archive blocks too, as both are sealed with one
  // key.
  ReadArchive(r, archive, length, c.hasKey ? &cipher : nullptr, keepData);
  return c;
}
