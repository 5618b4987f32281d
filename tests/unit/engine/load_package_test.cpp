/*
 * Builds whole package sections in memory, loads them through LoadPackage and compares the filled
 * SetupState or the returned code with what went in. Two tests call the inflater directly instead.
 * The tests that load a package share the machine behind Log(), so they first assign it a new
 * TestLoadSystem. A result of 0 means the package was accepted.
 */
#include "engine/load_package.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/package_format.h"
#include "engine/messages.h"
#include "load_fixture.h"
#include "package/inflate.h"
#include "../package/package_writer.h"

using namespace testpkg;

namespace {

// The state receives a pointer into the section, not a copy, so the caller keeps the section alive
// while the state is in use. A rejected load may still fill in version.
int LoadSection(const Bytes& section, SetupState& st, String& version) {
  st.packageBase = section.data();
  st.packageSize = uint32_t(section.size());
  return LoadPackage(st, version, Log());
}

// The sizes cover both ends of the accepted range, 0 and kMaxFileSize itself; one byte more is
// rejected with 28 below.
Package WithFiles() {
  Package p;
  p.fileSizes = {0, 5, kMaxFileSize};
  p.archive = Bytes(40, 0xAB);
  return p;
}

}  // namespace

TEST(PackageHeader, ReadsScrambledAndEncipheredPackages) {
  Log() = TestLoadSystem();
  for (bool enciphered : {false, true}) {
    SCOPED_TRACE(enciphered);
    Package p = WithFiles();
    if (enciphered) {
      // The additional 0x21 bits must come back unchanged in ProductFlags2 beside the cipher flag.
      p.flags2 = uint32_t(FlagMask(kFlags2Enciphered)) | 0x21;
      p.key = {1, 2, 3, 4, 5, 6, 7, 8};
    }
    // Section reports the settings word it wrote here, so the loaded one can be compared without
    // computing it again.
    uint32_t word = 0;
    Bytes section = Section(p, &word);
    SetupState st;
    String version;
    ASSERT_EQ(LoadSection(section, st, version), 0);
    EXPECT_STREQ(version.Text(), "28.0.3");
    EXPECT_EQ(st.ProductFlags2, p.flags2);
    EXPECT_EQ(st.settingsWord, word);
    EXPECT_EQ(st.engineChecksum, 0x1234u);
    EXPECT_EQ(st.fileCount, 3);
    EXPECT_EQ(st.archiveLength, 40);
    // The archive is the last part of the section: its offset plus its 40 bytes reaches the end
    // exactly.
    EXPECT_EQ(st.archiveOffset + 40, section.size());
    EXPECT_EQ(st.archiveEnd, int32_t(section.size()));
    EXPECT_STREQ(st.productName.Text(), "Tool");
    EXPECT_STREQ(Message(st, 0).Text(), "Product Tool");
  }
}

TEST(PackageHeader, VersionMustMatchByComparison) {
  Log() = TestLoadSystem();
  struct Case {
    const char* version;
    bool accepted;
  } const cases[] = {{"28.0.3", true}, {"28.0.03", true}, {"28.0.2", false}, {"28.0.3.0", false}, {"", false}};
  for (const Case& c : cases) {
    Package p;
    p.version = c.version;
    Bytes section = Section(p);
    SetupState st;
    st.engineTitle = "Parnassel Setup";
    String version;
    int code = LoadSection(section, st, version);
    EXPECT_EQ(code, c.accepted ? 0 : kPackageVersionMismatch) << c.version;
    // A refused version is still handed back, because the mismatch text has to quote it.
    if (!c.accepted) {
      EXPECT_STREQ(version.Text(), c.version);
      EXPECT_STREQ(VersionMismatchText(st, version).Text(),
                   (std::string("The installer version (28.0.3) does not match the version of Parnassel Setup (") +
                    c.version + ").  Close all applications and reinstall Parnassel Setup.")
                       .c_str());
    }
  }
}

TEST(PackageHeader, EveryBrokenRuleHasItsCode) {
  Log() = TestLoadSystem();
  struct Case {
    int code;
    std::function<void(Package&, Bytes*)> breakIt;  // bytes: null before the build
  } const cases[] = {
      {20, [](Package&, Bytes* b) { if (b) (*b)[0] ^= 1; }},
      {22, [](Package& p, Bytes*) { p.settingsSizeOverride = kMaxStoredSettings; }},
      {22, [](Package& p, Bytes*) { p.settingsSizeOverride = 0xFFFFFFFFu; }},
      // 0x31FFFFF passes the range rule; the section does not hold it.
      {22, [](Package& p, Bytes*) { p.settingsSizeOverride = kMaxStoredSettings - 1; }},
      {45, [](Package& p, Bytes*) { p.archiveEnd = -1; }},
      {27, [](Package& p, Bytes*) { p.fileCount = 0x80000000u; }},
      {29, [](Package& p, Bytes*) { p.archiveLength = -5; }},
      {28, [](Package& p, Bytes*) { p.fileSizes[1] = kMaxFileSize + 1; }},
      {28, [](Package& p, Bytes*) { p.fileCount = 1000000; }},  // the list runs past the section
      {25, [](Package&, Bytes* b) { if (b) (*b)[b->size() - 60] ^= 0x40; }},  // inside the deflated settings
      // Enciphered, but not a multiple of 8: left as it is, inflating finds
      // no zlib stream, and the checksum rejects the empty block.
      {25, [](Package& p, Bytes*) {
         p.flags2 = uint32_t(FlagMask(kFlags2Enciphered));
         p.key = Bytes(8, 9);
         p.settingsSizeOverride = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Package p = WithFiles();
    // Each case runs twice: first with null, to change the description before the section is
    // built, then with the finished bytes. The cases that flip a bit test for null, so they act
    // only in the second round; changes to the description have no effect by then.
    c.breakIt(p, nullptr);
    Bytes section = Section(p);
    c.breakIt(p, &section);
    SetupState st;
    String version;
    EXPECT_EQ(LoadSection(section, st, version), c.code);
  }
}

TEST(PackageHeader, ZeroFilesIsValid) {
  Log() = TestLoadSystem();
  Bytes section = Section(Package());
  SetupState st;
  String version;
  EXPECT_EQ(LoadSection(section, st, version), 0);
  EXPECT_EQ(st.fileCount, 0);
}

// A true result does not mean that the stream was complete: cut and foreign input return true as
// well, so a caller has to judge the output itself.
TEST(Inflate, UnexaminedResultsKeepWhatWasInflated) {
  Bytes text(100000, 'x');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = uint8_t(i);
  Bytes packed = Deflate(text);
  String out;
  ASSERT_TRUE(InflatePackageData(packed.data(), packed.size(), out));
  ASSERT_EQ(out.Length(), 100000);
  EXPECT_EQ(0, memcmp(out.Data(), text.data(), text.size()));
  // A cut stream ends early without an error; the checksum catches it.
  ASSERT_TRUE(InflatePackageData(packed.data(), packed.size() / 2, out));
  EXPECT_LT(out.Length(), 100000);
  // Not a zlib stream at all: empty.
  const uint8_t junk[] = {1, 2, 3, 4, 5};
  // The same out still holds the earlier text, so an empty result also shows that old contents are
  // dropped.
  ASSERT_TRUE(InflatePackageData(junk, sizeof junk, out));
  EXPECT_TRUE(out.IsEmpty());
}

// The text inflates to 200000 bytes: a limit of 100000 must fail, while one 16384 bytes above the
// text's length passes.
TEST(Inflate, OutputBeyondTheLimitFails) {
  Bytes text(200000, 'z');
  Bytes packed = Deflate(text);
  String out;
  EXPECT_FALSE(InflatePackageData(packed.data(), packed.size(), out, 100000));
  EXPECT_TRUE(InflatePackageData(packed.data(), packed.size(), out, 200000 + 16384));
}

// zlib without working memory: the one way the settings cannot be inflated.
TEST(PackageHeader, SettingsThatCannotBeInflatedAre47) {
  Log() = TestLoadSystem();
  Bytes section = Section(WithFiles());
  // The memory functions apply to later inflations too, so the old ones are kept and put back
  // below. The check in between is an EXPECT, which lets the test go on to restore them even when
  // it fails.
  InflateMemory old = SetInflateMemory({[](size_t) -> void* { return nullptr; }, [](void*) {}});
  SetupState st;
  String version;
  EXPECT_EQ(LoadSection(section, st, version), 47);
  SetInflateMemory(old);
  // The same bytes load into a new state, which shows that 47 came from the missing memory and not
  // from the section.
  SetupState again;
  EXPECT_EQ(LoadSection(section, again, version), 0);
}
