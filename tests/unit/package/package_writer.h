// Builds small packages in memory for the reader tests: a byte writer, a
// settings block from a description, an archive from file records, and a
// whole package section.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "common/scramble.h"

namespace testpkg {

// Test data goes down two paths that meet in Section. Settings are laid out as a flat run of
// fields, checksummed, deflated and then sealed or scrambled; files become length-prefixed
// records, which the caller joins or cuts as it likes, wraps with Block and stores in
// Package::archive. Section puts the header in front and works out its sizes and offsets from the
// finished parts. With an enciphered package the caller must seal the blocks with the same key it
// puts in Package::key. Override fields let a header or count disagree with the bytes that follow.
typedef std::vector<uint8_t> Bytes;

struct Writer {
  Bytes b;
  Writer& U8(uint8_t v) { b.push_back(v); return *this; }
  // Low byte first, as in all the wider writers: 0x1234 becomes 34 12.
  Writer& U16(uint16_t v) { U8(uint8_t(v)); return U8(uint8_t(v >> 8)); }
  Writer& U32(uint32_t v) { for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i))); return *this; }
  Writer& I32(int32_t v) { return U32(uint32_t(v)); }
  Writer& U64(uint64_t v) { U32(uint32_t(v)); return U32(uint32_t(v >> 32)); }
  // The bit pattern is copied, not the value converted: 24.0 is 0x4038000000000000, so its last
  // two bytes are 38 40.
  Writer& F64(double d) { uint64_t v; memcpy(&v, &d, 8); return U64(v); }
  // Ends with a zero byte and has no length, so a zero inside the string would look like its end;
  // Blob is the reverse, a 32-bit length and no terminator.
  Writer& Text(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return U8(0); }
  Writer& Raw(const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
  Writer& Blob(const std::string& s) { U32(uint32_t(s.size())); b.insert(b.end(), s.begin(), s.end()); return *this; }
  Writer& Date(int y, int mo, int d, int h, int mi, int s) { return I32(y).I32(mo).I32(d).I32(h).I32(mi).I32(s); }
};

// compress2 takes the room in `n` and puts the real size there, hence the second resize.
inline Bytes Deflate(const Bytes& in) {
  uLongf n = compressBound(uLong(in.size()));
  Bytes out(n);
  compress2(out.data(), &n, in.data(), uLong(in.size()), 9);
  out.resize(n);
  return out;
}

// The sealed size is asked for rather than assumed equal to the input's, so callers must take
// lengths from the result.
inline Bytes Seal(const BlowfishState& st, const Bytes& in) {
  Bytes out(BlowfishSealedSize(in.size()));
  BlowfishSeal(st, in.data(), in.size(), out.data());
  return out;
}

// The settings block's content. Counts of -1 follow the lists.
struct Settings {
  uint64_t productFlags = 0;
  uint8_t autoOverride = 0;
  std::string taskbar = "Taskbar", title = "Title";
  uint16_t stageTime = 100;
  std::string publisher = "Acme", product = "Tool", description = "", sharedPath = "", startMenu = "";
  uint8_t bitness = 0, sharedBase = 0;
  std::string version = "1.2.3", defaultDir = "", registryLines = "HKLM,Software\\Acme";
  int32_t bitmapSize = 50;
  std::vector<std::string> licenses = {"License one"}, readmes = {};
  int64_t licenseCount = -1, readmeCount = -1;  // written as signed 32-bit
  std::string uninstallKey = "", headerTitle = "Setup of <product>";
  uint32_t top = 0x112233, bottom = 0x112233;
  std::string bitmap = "";
  uint8_t copyrightPos = 0;
  std::string masterKey = "Master", masterName = "Master Product";
  bool archiveAtEnd = false;
  int32_t pages[9] = {1000, 0, 1, 2, 0, 1, 2, 0, 1};
  int deletions = 1, associations = 1, shortcuts = 1, uninstallValues = 1, programs = 1;
  std::string shortcutName = "T\xC3\xBCl", extraFolder = "extra", desktopFolder = "Acme Tools";
  std::string uninstallSubdir = "Uninstall", uninstallerName = "uninst.exe";
  int32_t associationCount = -1, shortcutCount = -1, uninstallValueCount = -1;
  std::vector<std::string> languages = {"English"};
  // One row for each message, holding one text for each language; a row of another length makes
  // the texts disagree with the counts.
  std::vector<std::vector<std::string>> messages = {{"Product <product>"}, {"Greeting"}};
  int languageCount = -1;
  int32_t messageCount = -1;
  uint32_t endMarker = kSettingsEndMarker;
};

inline Bytes SettingsBlock(const Settings& s) {
  Writer w;
  w.U64(s.productFlags).U8(s.autoOverride).Text(s.taskbar).Text(s.title).F64(24.0).U32(2);
  w.U16(s.stageTime).U8(1).Date(2020, 5, 6, 7, 8, 9).Text(s.publisher).Text(s.product).Text(s.description);
  w.U8(s.bitness).U8(s.sharedBase).Text(s.sharedPath).Text(s.startMenu).Text(s.version).Text(s.defaultDir);
  w.Text("Software\\Acme\\Tool").Text(s.registryLines).I32(s.bitmapSize).I32(3);
  w.I32(s.licenseCount >= 0 ? int32_t(s.licenseCount) : int32_t(s.licenses.size()));
  for (auto& t : s.licenses) w.Blob(t);
  w.I32(s.readmeCount >= 0 ? int32_t(s.readmeCount) : int32_t(s.readmes.size()));
  for (auto& t : s.readmes) w.Blob(t);
  w.Text(s.uninstallSubdir).Text(s.uninstallerName).Text(s.uninstallKey).Text("HKLM\\Software\\Acme\\Tool\\Dir");
  w.Text(s.headerTitle).U8(1).U32(0xFFFFFF).U8(1).U8(2).Text("Arial").U32(s.top).U32(s.bottom);
  w.I32(int32_t(s.bitmap.size()));
  if (!s.bitmap.empty()) w.Raw(Bytes(s.bitmap.begin(), s.bitmap.end())).I32(7);
  w.U8(s.copyrightPos);
  if (s.copyrightPos) w.U32(0x00FF00).F64(9.5).Text("(c) Acme").Text("Tahoma");
  if (s.productFlags & FlagMask(kFlagMasterProduct)) w.Text(s.masterKey).Text(s.masterName);
  w.Text(s.desktopFolder).Blob("ICO1");
  for (const char* batch : {"pre", "post", "exit", "un1", "un2", "upgrade", "reinstall"}) w.Text(batch);
  w.Raw(Bytes(20, 0xEE)).U32(0x24).U8(s.archiveAtEnd).U8(2);
  for (const char* t : {"readme.txt", "tool.exe", "notes.txt", "http://n/new", "http://n/up", "http://n/down",
                        "http://n/re", "http://n/un", "2.0", "secret", "1.5", "tool.exe;Tool;0;1"})
    w.Text(t);
  for (int32_t v : s.pages) w.I32(v);
  if (s.productFlags & FlagMask(kFlagMakeUninstaller)) w.Blob("UNICO");
  for (int i = 0; i < s.deletions; ++i) w.Text("old" + std::to_string(i) + ".txt").U8(0).Text("").U8(4);
  w.Text(kDeletionListEnd);
  w.I32(s.associationCount >= 0 ? s.associationCount : s.associations);
  for (int i = 0; i < s.associations; ++i) {
    w.U32(1);
    for (const char* t : {".tol", "Tool.File", "Tool file", "open", "&Open", "tool.exe \"%1\"", "", "tool.exe,0"}) w.Text(t);
  }
  w.I32(s.shortcutCount >= 0 ? s.shortcutCount : s.shortcuts);
  for (int i = 0; i < s.shortcuts; ++i) {
    w.Text("%InstallDir%\\tool.exe").Text(s.shortcutName).Text("tool.ico").Text("/x").Text("%InstallDir%");
    w.U8(1).U8(0).U8(1).Text(s.extraFolder).U8(2).U8(1);
  }
  w.Text("tool.exe").Text("Tool on <product>");
  w.I32(s.uninstallValueCount >= 0 ? s.uninstallValueCount : s.uninstallValues);
  for (int i = 0; i < s.uninstallValues; ++i) w.Text("HelpLink").U8(1).Text("http://acme");
  w.Blob("PRODICO");
  for (int i = 0; i < s.programs; ++i) w.Text("ToolWnd").Text("*Tool").Text("Tool").U8(2).U8(3);
  w.Text(kProgramListEnd);
  w.U8(uint8_t(s.languageCount >= 0 ? s.languageCount : int(s.languages.size())));
  w.I32(s.messageCount >= 0 ? s.messageCount : int32_t(s.messages.size()));
  for (auto& n : s.languages) w.Text(n);
  for (auto& row : s.messages)
    for (auto& t : row) w.Text(t);
  w.U32(s.endMarker);
  return w.b;
}

// One file of an archive.
struct File {
  std::string name = "tool.exe";
  uint32_t kind = 0, flags = 0, attributes = 0xFFFFFFFFu;
  std::string data;
  // Written only when bit 0 or 1 of `flags` is set.
  std::string icon = "tool.ico";
  bool badChecksum = false;
};

inline Bytes RecordBody(const File& f) {
  Writer w;
  w.Text(f.name).U32(f.kind).U32(f.flags).U32(f.attributes).Date(2021, 2, 3, 4, 5, 6).Text("Tool");
  if (f.flags & 3) w.Text(f.icon);
  w.Text("-a").Text("").Text("");
  if (f.kind == kFileMsiPackage) w.U32(5);
  w.Raw(Bytes(f.data.begin(), f.data.end()));
  // Covers the file's data alone, not the name or other fields. Adding 1 always gives a different
  // value, even when it wraps to 0.
  w.U32(PackageChecksum(f.data.data(), f.data.size()) + (f.badChecksum ? 1 : 0));
  return w.b;
}

// The record stream of the files (length-prefixed bodies).
inline Bytes RecordStream(const std::vector<File>& files) {
  Writer w;
  for (auto& f : files) {
    Bytes body = RecordBody(f);
    // The length leaves out its own 4 bytes: a 100-byte body takes 104 in the stream. Blocks need
    // not begin at a record, so a test may cut the stream inside one.
    w.U32(uint32_t(body.size())).Raw(body);
  }
  return w.b;
}

// An archive block around unpacked bytes.
inline Bytes Block(Bytes unpacked, bool compress, const BlowfishState* cipher) {
  // Compression comes before sealing, since enciphered bytes would hardly shrink. `unpacked` is
  // the function's own copy, so the caller's bytes stay as they were.
  if (compress) unpacked = Deflate(unpacked);
  if (cipher) unpacked = Seal(*cipher, unpacked);
  Writer w;
  // Size and checksum describe the bytes as stored, after both steps, unlike the settings'
  // checksum, which is taken before them.
  w.U32(uint32_t(unpacked.size())).U32(PackageChecksum(unpacked.data(), unpacked.size())).Raw(unpacked);
  return w.b;
}

// A whole package section.
struct Package {
  std::string version = kEngineFormatVersion;
  uint32_t flags2 = 0;
  Settings settings;
  // Must be 8 bytes when used, because Section reckons with 8 for the archive's offset but writes
  // whatever is here.
  Bytes key;  // with flags2 bit 12
  std::vector<uint32_t> fileSizes;
  Bytes archive;
  int64_t fileCount = -1;  // written as signed 32-bit
  // -2 is the mark for "computed" so that -1 can still be written as a damaged value.
  int32_t archiveEnd = -2;  // -2: computed
  int32_t archiveLength = -2;
  // Changes only the size in the header, not the bytes; 0 means no override, so a size of 0 cannot
  // be forced.
  uint32_t settingsSizeOverride = 0;
};

inline Bytes Section(const Package& p, uint32_t* settingsWord = nullptr) {
  Bytes settings = SettingsBlock(p.settings);
  // Taken over the plain settings, before deflate. The same word goes into the header and drives
  // the scrambling below, so it must be known first.
  uint32_t word = PackageChecksum(settings.data(), settings.size());
  if (settingsWord) *settingsWord = word;
  Bytes stored = Deflate(settings);
  if (p.flags2 & FlagMask(kFlags2Enciphered)) {
    BlowfishState st;
    BlowfishSetKey(st, p.key.data(), p.key.size());
    stored = Seal(st, stored);
  } else {
    ScrambleXor(stored.data(), stored.size(), word);
  }
  Writer w;
  w.U32(kPackageMagic).Text(p.version).U32(p.flags2);
  w.U32(p.settingsSizeOverride ? p.settingsSizeOverride : uint32_t(stored.size())).U32(word).U32(0x1234);
  // Magic, version with its zero, eight 32-bit words, the size list and the key if there is one. A
  // 5-character version and two files without a key give 4 + 5 + 1 + 32 + 8 = 50. A new header
  // field must be counted here as well.
  size_t headerEnd = 4 + p.version.size() + 1 + 4 * 8 + 4 * p.fileSizes.size() +
                     ((p.flags2 & FlagMask(kFlags2Enciphered)) ? 8 : 0);
  size_t archiveStart = headerEnd + stored.size();
  // An offset from the section's start, not a length; the archive's own length is written two
  // fields later.
  w.I32(p.archiveEnd != -2 ? p.archiveEnd : int32_t(archiveStart + p.archive.size()));
  w.I32(p.fileCount >= 0 ? int32_t(p.fileCount) : int32_t(p.fileSizes.size()));
  w.I32(p.archiveLength != -2 ? p.archiveLength : int32_t(p.archive.size()));
  w.U32(PackageChecksum(p.archive.data(), p.archive.size()));
  for (uint32_t s : p.fileSizes) w.U32(s);
  // The key sits between the size list and the settings, where headerEnd has counted it.
  if (p.flags2 & FlagMask(kFlags2Enciphered)) w.Raw(p.key);
  w.Raw(stored).Raw(p.archive);
  return w.b;
}

}  // namespace testpkg
