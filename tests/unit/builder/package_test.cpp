// Installers built from projects: valid PE files, the same bytes for the same
// inputs, and the engine's readers (through psbuild's installer reader) find
// everything again and report damage with the engine's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "archive_writer.h"
#include "build_error.h"
#include "common/checksum.h"
#include "common/message_numbers.h"
#include "common/package_format.h"
#include "core/string.h"
#include "fixtures.h"
#include "installer_reader.h"
#include "package/inflate.h"
#include "package_writer.h"
#include "pe_image.h"
#include "progress.h"
#include "project_file.h"
#include "zlib_stream.h"

namespace fs = std::filesystem;

namespace {

// The project stays beside its installer, so a test can compare what was read back with what went
// in, or change the project and build again.
struct Built {
  Project project;
  Bytes installer;
};

// ReaderFindsEverythingAgain expects these very values, so a change here needs one there. The raw
// string leaves the doubled backslashes for TOML to resolve.
const char kProject[] = R"(
[product]
name = "Tool"
publisher = "Acme"
version = "2.1"
flags = ["uninstaller", "uninstaller-image", "verify-engine-image"]
uninstaller_date = 2024-01-02T03:04:05Z
[wizard]
licenses = [{ text = "Use it well." }]
[[shortcut]]
target = "%InstallDir%\\tool.exe"
name = "Tööl"
start_menu = true
[[delete]]
path = "%InstallDir%\\old.log"
condition = "date-until"
value = 2023-12-31
[[close]]
class = "ToolWindow"
action = "ask"
[[language]]
name = "English"
[[language]]
name = "Deutsch"
[language.messages]
cancel = "Abbrechen"
[[files]]
source = "app/**"
date = 2024-03-04T05:06:07Z
[[files]]
source = "sys/lib.dll"
kind = "com-server"
version = "1.2.3"
date = 2024-03-04
)";

Built BuildFrom(const ScratchDir& d, const std::string& extra, const Bytes& engine = TinyEngine()) {
  Progress quiet(false);
  Built b{LoadProjectText(std::string(kProject) + extra, "p.toml", d.path(), LoadOptions{}), {}};
  b.installer = BuildInstaller(b.project, engine, "engine.exe", quiet).Installer();
  return b;
}

void Populate(const ScratchDir& d) {
  d.Write("app/tool.exe", std::string(70000, 'x') + "end");
  d.Write("app/docs/read me.txt", "hello");
  d.Write("app/empty.dat", "");
  std::string noise;
  uint32_t x = 1;
  // The generator wraps at 32 bits and hands out its top byte, so the noise is the same on each
  // run but hardly compresses. Its 300000 bytes alone would fill 36 blocks of 8192 bytes.
  for (int i = 0; i < 300000; ++i) noise += char((x = x * 1103515245u + 12345u) >> 24);
  d.Write("app/noise.bin", noise);
  d.Write("sys/lib.dll", "library");
}

// Windows' loader rules, checked on the written bytes.
void ExpectValidPe(const Bytes& f) {
  std::string error;
  std::optional<PeLayout> pe = ParsePe(f, &error);
  // A failed ASSERT leaves this helper only; the calling test goes on with its own checks.
  ASSERT_TRUE(pe) << error;
  EXPECT_EQ(pe->sizeOfImage % pe->sectionAlignment, 0u);
  const PeSection& last = pe->sections.back();
  EXPECT_EQ(last.name, ".setup");
  EXPECT_EQ(pe->sizeOfImage, last.virtualAddress + AlignUp(last.virtualSize, pe->sectionAlignment));
  // The image size is a multiple of the section alignment, so this asks the same of the raw size
  // of .setup. With TinyEngine that is 0x1000, stricter than the file alignment of 0x200 checked
  // below.
  EXPECT_EQ((pe->sizeOfImage - last.rawSize) % pe->sectionAlignment, 0u) << "uninstaller image would be invalid";
  for (const PeSection& s : pe->sections) {
    EXPECT_EQ(s.rawSize % pe->fileAlignment, 0u) << s.name;
    EXPECT_EQ(s.rawPointer % pe->fileAlignment, 0u) << s.name;
    // Widened to 64 bits, as a 32-bit sum could wrap and pass.
    EXPECT_LE(uint64_t(s.rawPointer) + s.rawSize, f.size()) << s.name;
    EXPECT_EQ(s.virtualAddress % pe->sectionAlignment, 0u) << s.name;
  }
  EXPECT_LE(pe->tableOffset + 40u * pe->sectionCount, pe->sizeOfHeaders);
  EXPECT_EQ(pe->checksum, PeImageChecksum(f, pe->ChecksumOffset()));
}

TEST(Package, SameInputsGiveTheSameBytes) {
  ScratchDir d;
  Populate(d);
  Built a = BuildFrom(d, "");
  Built b = BuildFrom(d, "");
  EXPECT_EQ(a.installer, b.installer);
  Built c = BuildFrom(d, "[build]\nblowfish = true\n");
  Built e = BuildFrom(d, "[build]\nblowfish = true\n");
  EXPECT_EQ(c.installer, e.installer);
  // Shows that the setting reached the output; without this, two equal pairs would also come from
  // a setting that is ignored.
  EXPECT_NE(a.installer, c.installer);
}

TEST(Package, DatesFromSourcesAreClampedToSourceDateEpoch) {
  ScratchDir d;
  d.Write("f.txt", "x");
  auto build = [&] {
    LoadOptions o;
    o.sourceDateEpoch = 1700000000;
    Progress quiet(false);
    Project p = LoadProjectText("[product]\nname = \"T\"\n[[files]]\nsource = \"f.txt\"\n", "p.toml", d.path(), o);
    return BuildInstaller(p, TinyEngine(), "engine.exe", quiet).Installer();
  };
  Bytes first = build();
  d.Write("f.txt", "x");  // touched again: a newer date, same content
  EXPECT_EQ(first, build());
}

TEST(Package, WrittenFileIsAValidPeInEveryLayout) {
  ScratchDir d;
  Populate(d);
  // Each layout moves or changes the packed data: inside the section or at the end, encrypted or
  // not, and uncompressed in small blocks. The PE rules and the five files have to hold in all of
  // them.
  for (const char* extra : {"", "[build]\narchive_at_end = true\n", "[build]\nblowfish = true\n",
                            "[build]\nblowfish = true\narchive_at_end = true\n",
                            "[build]\ncompression = false\nblock_size = 4096\n"}) {
    SCOPED_TRACE(extra);
    Built b = BuildFrom(d, extra);
    ExpectValidPe(b.installer);
    InstallerContents c = ReadInstaller(b.installer, false);
    EXPECT_TRUE(c.Accepted()) << VerdictText(c);
    EXPECT_EQ(c.fileCount, 5);
    EXPECT_EQ(c.files.size(), 5u);
  }
}

TEST(Package, ReaderFindsEverythingAgain) {
  ScratchDir d;
  Populate(d);
  Built b = BuildFrom(d, "[build]\nblock_size = 8192\nblowfish = true\n");
  // The one test that passes true here is also the one that compares the files' contents.
  InstallerContents c = ReadInstaller(b.installer, true);
  ASSERT_TRUE(c.Accepted()) << VerdictText(c);
  ASSERT_TRUE(c.settingsRead);
  EXPECT_GT(c.blockCount, 30u);  // records span many blocks
  // This is the version text in the package's own header; the product's "2.1" comes back as
  // displayVersion.
  EXPECT_EQ(c.version, "28.0.3");
  EXPECT_EQ(c.settings.productName, "Tool");
  EXPECT_EQ(c.settings.publisher, "Acme");
  EXPECT_EQ(c.settings.displayVersion, "2.1");
  EXPECT_EQ(c.settings.productFlags, b.project.settings.productFlags);
  EXPECT_EQ(c.productFlags2, b.project.productFlags2);
  EXPECT_EQ(c.settings.uninstallerFileDate, (FileDate{2024, 1, 2, 3, 4, 5}));
  ASSERT_EQ(c.settings.licenseTexts.size(), 1u);
  EXPECT_EQ(std::string(c.settings.licenseTexts[0].begin(), c.settings.licenseTexts[0].end()), "Use it well.");
  ASSERT_EQ(c.settings.shortcuts.size(), 1u);
  EXPECT_EQ(c.settings.shortcuts[0].name, "T\xC3\xB6\xC3\xB6l");  // UTF-8
  ASSERT_EQ(c.settings.deletions.size(), 1u);
  // The TOML date is stored as text, and the names "date-until" and "ask" as the numbers 3 and 2.
  EXPECT_EQ(c.settings.deletions[0].value, "2023-12-31");
  EXPECT_EQ(c.settings.deletions[0].condition, 3);
  ASSERT_EQ(c.settings.programsToClose.size(), 1u);
  EXPECT_EQ(c.settings.programsToClose[0].action, 2);
  ASSERT_EQ(c.languages.size(), 2u);
  EXPECT_EQ(c.languages[1].name, "Deutsch");
  EXPECT_EQ(c.languages[1].messages[kMsgCancel], "Abbrechen");
  // The first language has no messages table and so shows the built-in English text.
  EXPECT_EQ(c.languages[0].messages[kMsgCancel], "Cancel");
  ASSERT_EQ(c.files.size(), 5u);
  const char* names[] = {"docs\\read me.txt", "empty.dat", "noise.bin", "tool.exe", "lib.dll"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(c.files[i].entry.name, names[i]);
    // Takes each source from the project at the same index, so this also checks that the package
    // keeps the project's file order.
    fs::path src = i < 4 ? d.path() / "app" / b.project.files[i].source.lexically_relative(d.path() / "app")
                         : d.path() / "sys/lib.dll";
    EXPECT_EQ(c.files[i].data, ReadFileBytes(src)) << names[i];
  }
  EXPECT_EQ(c.files[3].entry.date, (FileDate{2024, 3, 4, 5, 6, 7}));
  // Kind 7 is "com-server"; its version text travels in the description field.
  EXPECT_EQ(c.files[4].entry.kind, 7u);
  EXPECT_EQ(c.files[4].entry.description, "1.2.3");
  EXPECT_EQ(c.files[4].entry.date, (FileDate{2024, 3, 4, -1, 0, 0}));  // a day without time
}

// The first broken rule in the engine's order decides the code, as the
// engine stops there too.
TEST(Package, DamageGivesTheEnginesCode) {
  ScratchDir d;
  Populate(d);
  for (const char* extra : {"", "[build]\narchive_at_end = true\n"}) {
    SCOPED_TRACE(extra);
    Built b = BuildFrom(d, extra);
    std::string error;
    PeLayout pe = *ParsePe(b.installer, &error);
    const PeSection& s = pe.sections.back();
    // The undamaged installer is read first, since the offsets below are computed from what it
    // reports.
    InstallerContents good = ReadInstaller(b.installer, false);
    ASSERT_TRUE(good.Accepted()) << VerdictText(good);
    // The stored settings end where the archive begins, so going back by their size and forward by
    // 10 lands inside them.
    size_t settingsAt = s.rawPointer + good.archiveOffset - good.storedSize + 10;
    size_t archiveAt = s.rawPointer + good.archiveOffset + 20;  // inside the first block's data
    // 200 bytes past the PE signature is 176 bytes into the optional header, among the data
    // directories. TinyEngine leaves that entry zero, so the flip moves no section and only the
    // engine's checksum can notice.
    size_t engineAt = pe.peOffset + 200;                        // inside the engine's own headers
    // Header item 10, after the magic, the version text and seven numbers.
    size_t archiveChecksumAt = s.rawPointer + 4 + good.version.size() + 1 + 7 * 4;
    struct Flip {
      size_t at;
      std::vector<int> codes;  // the damaged stream decides whether zlib or the checksum fails first
      bool fixArchiveChecksum;
    } flips[] = {
        {s.rawPointer + 1, {kCorruptBadMagic}, false},
        {settingsAt, {kCorruptSettingsInflate, kCorruptSettingsChecksum}, false},
        {archiveAt, {kCorruptArchiveChecksum}, false},
        {archiveAt, {kCorruptBlockChecksum}, true},
        {engineAt, {kCorruptEngineChecksum}, false},
    };
    for (const Flip& f : flips) {
      Bytes bad = b.installer;
      bad[f.at] ^= 0x40;
      // The checksum over the whole archive is tested before those of the blocks. To reach a
      // block's checksum with the same flipped byte, the outer one is computed again over the
      // damaged archive.
      if (f.fixArchiveChecksum) {
        const uint8_t* archive = bad.data() + s.rawPointer + good.archiveOffset;
        StoreU32(&bad[archiveChecksumAt], PackageChecksum(archive, size_t(good.archiveLength)));
      }
      InstallerContents c = ReadInstaller(bad, false);
      ASSERT_EQ(c.verdict, InstallerVerdict::kCorrupt) << "flip at " << f.at << ": " << VerdictText(c);
      EXPECT_NE(std::find(f.codes.begin(), f.codes.end(), c.code), f.codes.end())
          << "flip at " << f.at << ": " << VerdictText(c);
      EXPECT_NE(VerdictText(c).find("code " + std::to_string(c.code) + ": "), std::string::npos) << VerdictText(c);
      EXPECT_TRUE(c.files.empty()) << "the engine installs nothing from a package it refuses before the files";
    }
    // A signature appended to an archive-at-end installer changes its length.
    if (std::string(extra).find("archive_at_end") != std::string::npos) {
      Bytes longer = b.installer;
      longer.push_back(0);
      InstallerContents c = ReadInstaller(longer, false);
      EXPECT_EQ(c.code, kCorruptArchiveLengthDiffers) << VerdictText(c);
    }
  }
}

TEST(Package, WhatIsNoInstallerIsToldApart) {
  ScratchDir d;
  Populate(d);
  Built b = BuildFrom(d, "");
  InstallerContents c = ReadInstaller(TinyEngine(4), false);
  EXPECT_EQ(c.verdict, InstallerVerdict::kNoPackage) << VerdictText(c);
  c = ReadInstaller(Bytes(b.installer.begin(), b.installer.end() - 512), false);
  EXPECT_EQ(c.verdict, InstallerVerdict::kNotLoadable) << VerdictText(c);
  // A record of a kind the engine's file rules do not know ends the walk
  // there: the files before it were handed over, none after it.
  b.project.files[2].kind = 2;
  Progress quiet(false);
  Bytes odd = BuildInstaller(b.project, TinyEngine(), "engine.exe", quiet).Installer();
  c = ReadInstaller(odd, false);
  EXPECT_EQ(c.code, kCorruptFileKind) << VerdictText(c);
  EXPECT_EQ(c.files.size(), 2u);
}

// Another writer's package may hold names the project file refuses; verify
// says what the engine says of them: the record's, a shortcut's and the
// start-menu group's.
TEST(Package, NamesThatLeaveTheirFolderAreTheEnginesCorruptPackage) {
  ScratchDir d;
  Populate(d);
  Built b = BuildFrom(d, "");
  Progress quiet(false);
  struct Case {
    const char* what;
    void (*spoil)(Project&);
    size_t filesRead;
  } const cases[] = {
      {"file name", [](Project& p) { p.files[1].name = "sub\\..\\..\\..\\users\\me\\Documents\\x"; }, 1},
      {"device", [](Project& p) { p.files[2].name = "COM1.txt"; }, 2},
      {"stream", [](Project& p) { p.files[0].name = "tool.exe:payload"; }, 0},
      {"destination", [](Project& p) { p.files[0].destination = "%InstallDir%\\nul\\"; }, 0},
      {"file's shortcut", [](Project& p) {
         p.files[0].flags |= kFileFlagIconMask;
         p.files[0].description = "..\\evil";
       }, 0},
      {"shortcut", [](Project& p) { p.settings.shortcuts[0].name = "..\\..\\evil"; }, 0},
      {"group", [](Project& p) { p.settings.startMenu = "..\\..\\..\\..\\..\\..\\Documents"; }, 0},
      {"group of publisher and name", [](Project& p) { p.settings.publisher = ".."; }, 0},
  };
  for (const Case& c : cases) {
    Project p = b.project;
    c.spoil(p);
    InstallerContents r = ReadInstaller(BuildInstaller(p, TinyEngine(), "engine.exe", quiet).Installer(), false);
    EXPECT_EQ(r.code, kCorruptUnsafeName) << c.what << ": " << VerdictText(r);
    EXPECT_EQ(r.files.size(), c.filesRead) << c.what;
  }
}

TEST(Package, EnginesThatCannotTakeASectionAreRefused) {
  ScratchDir d;
  Populate(d);
  struct Case {
    Bytes engine;
    // A part of the sentence is enough, but it has to name the right reason: each of these engines
    // breaks a different rule.
    const char* expected;
  } cases[] = {
      {TinyEngine(3, false), "no room in its headers for one more section header"},
      {TinyEngine(2), "needs 3 to 98"},
      {Bytes(100, 0), "not a Windows program"},
  };
  for (const Case& c : cases) {
    try {
      BuildFrom(d, "", c.engine);
      // ADD_FAILURE records the failure without throwing, so the catch below sees only what
      // BuildFrom threw.
      ADD_FAILURE() << "accepted: " << c.expected;
    } catch (const BuildError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // The installer has four sections and its 0x400 bytes of headers still have room for a fifth, so
  // neither of those rules can refuse it first.
  Built once = BuildFrom(d, "");
  try {
    BuildFrom(d, "", once.installer);
    ADD_FAILURE() << "an installer was accepted as engine";
  } catch (const BuildError& e) {
    EXPECT_NE(std::string(e.what()).find("already carries a package"), std::string::npos) << e.what();
  }
}

TEST(Package, RecordLengthsNeverStraddleBlocks) {
  std::vector<Bytes> records = {Bytes(10, 1), Bytes(3, 2), Bytes(25, 3), Bytes(1, 4)};
  // 4 is the smallest size that can hold a record's length at all; 1000 takes all the records in
  // one block.
  for (uint32_t size : {4u, 5u, 7u, 16u, 1000u}) {
    std::vector<Bytes> blocks = CutBlocks(records, size);
    Bytes joined;
    // Keeps where each block ends in the joined bytes, so that a record's offset can be matched to
    // its block.
    std::vector<size_t> ends;
    for (const Bytes& b : blocks) {
      EXPECT_LE(b.size(), size);
      joined.insert(joined.end(), b.begin(), b.end());
      ends.push_back(joined.size());
    }
    size_t at = 0, block = 0;
    for (const Bytes& r : records) {
      while (at >= ends[block]) ++block;
      // Data may run over a block's end, the 4-byte length before it may not. At size 5, blocks
      // filled to the brim would end at 15, one byte after the second length starts at 14, so a
      // block has to end early at 14.
      ASSERT_GE(ends[block] - at, 4u) << "block size " << size;
      EXPECT_EQ(LoadU32(&joined[at]), r.size());
      at += 4 + r.size();
    }
    // The records take 14 + 7 + 29 + 5 = 55 bytes. Ending exactly there shows that short blocks
    // are left short and not padded.
    EXPECT_EQ(at, joined.size());
  }
}

// A file's checksum ends its record and may fall into the next block, in
// part or whole, after data that other cores read: every position of it
// around a block's end, for every length of the file mod 4.
TEST(Package, ChecksumsAtBlockEndsReadBack) {
  ScratchDir d;
  for (const char* build : {"", "compression = false\n", "blowfish = true\n"}) {
    for (size_t size = 4096 - 70; size <= 4096 - 40; ++size) {
      std::string data;
      for (size_t i = 0; i < size; ++i) data += char(0x80 + i * 31 % 127);
      d.Write("f.bin", data);
      d.Write("g.bin", data.substr(0, size / 3));
      Progress quiet(false);
      Project p = LoadProjectText(std::string("[product]\nname = \"T\"\n[build]\nblock_size = 4096\n") + build +
                                      "[[files]]\nsource = \"f.bin\"\n[[files]]\nsource = \"g.bin\"\n",
                                  "p.toml", d.path(), LoadOptions{});
      InstallerContents c = ReadInstaller(BuildInstaller(p, TinyEngine(), "engine.exe", quiet).Installer(), true);
      ASSERT_TRUE(c.Accepted()) << VerdictText(c) << ", " << size << " bytes, " << build;
      ASSERT_EQ(c.files.size(), 2u);
      EXPECT_EQ(c.files[0].data, Bytes(data.begin(), data.end())) << size;
      EXPECT_EQ(c.files[1].data.size(), size / 3) << size;
    }
  }
}

// The address space the 32-bit engine needs: the mapped installer (with the
// archive at the end only the part before it), the copy that the uninstaller
// image is made from, and the largest file.
TEST(Package, EngineSpaceCountsWhatTheEngineHolds) {
  const uint64_t M = 1 << 20;
  const struct {
    uint64_t sectionEnd, sectionRaw, fileSize;
    bool uninstallerImage;
    uint64_t image, copy;
  } cases[] = {
      {1500 * M, 1499 * M, 1500 * M, false, 1500 * M, 0},          // archive in the section
      {1500 * M, 1499 * M, 1500 * M, true, 1500 * M, 1 * M},       // the copy is the engine alone
      {2 * M, 1 * M, 1900 * M, false, 2 * M, 0},                   // archive at the end: not mapped
      {2 * M, 1 * M, 1900 * M, true, 2 * M, 1899 * M},             // ... but read whole for the copy
  };
  for (const auto& c : cases) {
    EngineSpace s = EngineSpaceFor(c.sectionEnd, c.sectionRaw, c.fileSize, c.uninstallerImage, 64 * M);
    EXPECT_EQ(s.image, c.image) << c.fileSize / M << " " << c.uninstallerImage;
    EXPECT_EQ(s.copy, c.copy) << c.fileSize / M << " " << c.uninstallerImage;
    EXPECT_EQ(s.Total(), c.image + c.copy + 64 * M);
  }
  Project p;
  p.file = "p.toml";
  EngineSpace limit;
  limit.image = 1700 * M;
  limit.largest = 50 * M;
  CheckEngineSpace(p, limit);  // exactly 1,750 MiB is accepted
  limit.largest += 1;
  for (bool atEnd : {false, true}) {
    p.build.archiveAtEnd = atEnd;
    try {
      CheckEngineSpace(p, limit);
      ADD_FAILURE() << "accepted one byte more than 1,750 MiB";
    } catch (const BuildError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("would hold 1751 MiB at once"), std::string::npos) << m;
      EXPECT_NE(m.find("image 1700 MiB, its largest file 51 MiB"), std::string::npos) << m;
      // Moving the archive out of the image is offered when it would help.
      EXPECT_EQ(m.find("archive_at_end") != std::string::npos, !atEnd) << m;
    }
  }
}

Bytes Random(size_t n, uint32_t seed) {
  Bytes b(n);
  uint64_t x = seed;
  for (uint8_t& c : b) c = uint8_t((x = x * 6364136223846793005ull + 1442695040888963407ull) >> 56);
  return b;
}

// Deflate is skipped only where it could not gain: what has text in any
// part, or repeats within deflate's window, is deflated.
TEST(Package, OnlyIncompressibleDataIsStored) {
  const size_t K = 1024;
  Bytes text(1500);  // letters and spaces, without repeats
  uint32_t x = 7;
  for (uint8_t& c : text) c = uint8_t(" etaoinsh"[(x = x * 1103515245u + 12345u) >> 16 & 7]);
  auto with = [](Bytes b, size_t at, const Bytes& part) {
    std::copy(part.begin(), part.end(), b.begin() + long(at));
    return b;
  };
  auto repeated = [](Bytes b, size_t from, size_t to, size_t n) {
    for (size_t i = 0; i < 40; ++i) std::copy_n(b.begin() + long(from + i * 7000), n, b.begin() + long(to + i * 7000));
    return b;
  };
  const Bytes noise = Random(1024 * K, 1);
  const struct {
    const char* what;
    Bytes data;
    bool stored;
  } cases[] = {
      {"random", noise, true},
      {"random, not a multiple of 64 KiB", Random(100 * K + 3, 2), true},
      {"shorter than 64 KiB", Random(60 * K, 3), false},
      {"1,500 bytes of text in the middle", with(noise, 500 * K, text), false},
      {"zeros in the last KiB", with(noise, noise.size() - 1000, Bytes(1000, 0)), false},
      {"runs of 40 bytes repeated 20 KiB on", repeated(noise, 1000, 21000, 40), false},
      {"the same runs 40 KiB on, beyond the window", repeated(noise, 1000, 41000, 40), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GainsNothingFromDeflate(c.data.data(), c.data.size()), c.stored) << c.what;
    if (!c.stored) continue;
    // What is stored is no longer than deflate makes it.
    EXPECT_LE(Deflate(c.data.data(), c.data.size(), 0).size(), Deflate(c.data.data(), c.data.size(), 9).size()) << c.what;
  }

  // A package of random data: stored blocks that read back.
  ScratchDir d;
  d.WriteBytes("r.bin", Random(3 * 1024 * K + 5, 4));
  d.Write("t.txt", std::string(kProject));
  Progress quiet(false);
  Project p = LoadProjectText("[product]\nname = \"T\"\n[[files]]\nsource = \"*\"\n", "p.toml", d.path(), LoadOptions{});
  BuildResult r = BuildInstaller(p, TinyEngine(), "engine.exe", quiet);
  EXPECT_LT(r.archiveBytes, 3 * 1024 * K + 5 + 2000);
  InstallerContents c = ReadInstaller(r.Installer(), true);
  ASSERT_TRUE(c.Accepted()) << VerdictText(c);
  ASSERT_EQ(c.files.size(), 2u);
  EXPECT_EQ(c.files[0].data, Random(3 * 1024 * K + 5, 4));
  EXPECT_EQ(std::string(c.files[1].data.begin(), c.files[1].data.end()), kProject);
}

// Each level has its own match finder and parse: every one must give streams
// the engine's inflater reads back, on text, on noise and on long runs.
TEST(Package, EveryLevelInflatesBack) {
  const size_t K = 1024;
  Bytes data;
  const std::string project(kProject);
  while (data.size() < 400 * K) data.insert(data.end(), project.begin(), project.end());
  const Bytes noise = Random(100 * K, 5);
  data.insert(data.end(), noise.begin(), noise.end());
  data.insert(data.end(), 70 * K, uint8_t('x'));
  for (int level = 0; level <= 9; ++level) {
    Bytes z = Deflate(data.data(), data.size(), level, 3);
    ASSERT_GT(z.size(), 3u);
    EXPECT_EQ(Bytes(z.begin(), z.begin() + 3), Bytes(3, 0)) << level;
    if (level > 0) {
      EXPECT_LT(z.size(), data.size() / 2) << level;
    }
    String back;
    ASSERT_TRUE(InflatePackageData(z.data() + 3, z.size() - 3, back)) << level;
    EXPECT_EQ(Bytes(back.Text(), back.Text() + back.Length()), data) << level;
  }
}

TEST(Package, PaddedSettingsStreamsInflateToTheirData) {
  Bytes data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 % 13);
  size_t minimum = PaddedDeflateMinimum(data.data(), data.size(), 9);
  // Each size from the minimum on has to be reachable, with no gap, so 600 sizes in a row are
  // tried.
  for (size_t total = minimum; total < minimum + 600; ++total) {
    std::optional<Bytes> z = DeflateToSize(data.data(), data.size(), 9, total);
    ASSERT_TRUE(z) << total;
    ASSERT_EQ(z->size(), total);
    // Inflated as the engine inflates the settings block.
    String back;
    ASSERT_TRUE(InflatePackageData(z->data(), z->size(), back)) << total;
    // The data holds zero bytes, the first one at index 0, so the comparison goes by length and
    // not by a terminator.
    ASSERT_EQ(Bytes(back.Text(), back.Text() + back.Length()), data) << total;
  }
}

TEST(Package, RealEngineTakesTheSamplePackage) {
  fs::path engine = PS_ENGINE_EXE;
  if (!fs::exists(engine)) GTEST_SKIP() << "no engine at " << engine << " (the Windows part is not built yet)";
  Progress quiet(false);
  Project p = LoadProject(fs::path(PS_EXAMPLES_DIR) / "hello" / "hello.toml", LoadOptions{});
  Bytes installer = BuildInstaller(p, ReadFileBytes(engine), engine.u8string(), quiet).Installer();
  ExpectValidPe(installer);
  InstallerContents c = ReadInstaller(installer, false);
  EXPECT_TRUE(c.Accepted()) << VerdictText(c);
  EXPECT_EQ(c.languages.size(), 2u);
}

}  // namespace
