// Installers made by psbuild, started under Wine: a sound package is read up
// to the installation, and a damaged one is reported by number.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "message_box_probe.h"

namespace {

// One installer is built for the whole suite, and each test starts it, or a damaged copy, and
// checks the message box and the exit code. A damaged copy is made in memory: the installer is
// loaded, the start of its package is looked up in the section table, a callback alters header
// bytes relative to that start, and the result is saved under another name. The shared installer
// is therefore never written to and the tests can run in any order.
typedef std::vector<unsigned char> Bytes;

std::wstring TempFolder() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  // The process id keeps two test runs at the same time out of each other's folder.
  std::wstring folder = std::wstring(dir) + L"ps-e2e-package-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// Binary mode keeps the image byte for byte. A file that can't be opened gives an empty vector,
// not an error.
Bytes Load(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the file is no longer held open when the caller starts it as a
// program.
void Save(const std::wstring& path, const Bytes& b) {
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Little-endian, whatever the host: bytes 80 01 00 00 give 0x180. The caller must make sure that
// four bytes exist at `at`.
uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
}

// File position of the `.setup` section's raw data.
size_t PackageStart(const Bytes& image) {
  const size_t pe = U32(image, 0x3C);
  const unsigned sections = image[pe + 6] | image[pe + 7] << 8;
  const unsigned optional = image[pe + 20] | image[pe + 21] << 8;
  for (unsigned i = 0; i < sections; ++i) {
    // Section headers follow the 4-byte signature, the 20-byte file header and the optional
    // header, 40 bytes each. With pe = 0x80 and optional = 0xE0 the first is at 0x178 and the
    // second at 0x1A0.
    const size_t s = pe + 24 + optional + 40 * i;
    // Names fill eight bytes padded with zeros, so comparing all eight rules out longer names such
    // as `.setup2`.
    if (std::memcmp(&image[s], ".setup\0\0", 8) == 0) return U32(image, s + 20);
  }
  return 0;
}

const char kCorrupt[] =
    "This installation program is corrupt.  This is usually caused by a faulty download, but it can also be "
    "caused by a virus on your computer.  The installation cannot proceed.\r\n\r\nDelete the corrupted installer "
    "(to prevent caching), then re-download it.  If the problem persists, check your system for viruses.\r\n\r\n"
    "Error code: ";

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::wstring(TempFolder());
    setup_ = new std::wstring(*folder_ + L"\\hello-setup.exe");
    const std::wstring build = L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(PS_HELLO_PROJECT) +
                               L"\" -o \"" + *setup_ + L"\" --engine \"" + EnginePath() + L"\"";
    ASSERT_EQ(RunToEnd(build), 0);
  }
  static void TearDownTestSuite() { RemoveTree(*folder_); }

  // Runs a damaged copy of the sample installer.
  BoxRun RunDamaged(void (*damage)(Bytes&, size_t), const wchar_t* name) {
    Bytes image = Load(*setup_);
    const size_t start = PackageStart(image);
    EXPECT_GT(start, 0u);
    damage(image, start);
    const std::wstring path = *folder_ + L"\\" + name;
    Save(path, image);
    // Interactive: in automatic mode no box would show the text.
    BoxRun run = RunAndReadBox(L"\"" + path + L"\"");
    DeleteFileW(path.c_str());
    return run;
  }

  static std::wstring* folder_;
  static std::wstring* setup_;
};

std::wstring* PackageTest::folder_;
std::wstring* PackageTest::setup_;

TEST_F(PackageTest, SoundPackageIsReadWithoutComplaint) {
  // Installed into a folder of the test's own, not the machine's Program Files.
  const std::wstring target = *folder_ + L"\\installed";
  BoxRun run = RunAndReadBox(L"\"" + *setup_ + L"\" /a /d:\"" + target + L"\"");
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.boxSeen) << run.text;
  ASSERT_TRUE(run.exited);
  // Damaged installers are expected to end with 1 as well; only the absent box tells this outcome
  // from theirs.
  EXPECT_EQ(run.exitCode, 1u);
}

// Header layout: magic, "28.0.3\0", flags, stored settings size, settings
// word, engine checksum, archive end, file count, ...
const size_t kVersion = 4, kStoredSize = 15, kSettingsWord = 19, kFileCount = 31;

TEST_F(PackageTest, DamageIsReportedByNumber) {
  struct Case {
    const wchar_t* name;
    void (*damage)(Bytes&, size_t);
    int code;
  } cases[] = {
      {L"magic.exe", [](Bytes& b, size_t s) { b[s] ^= 0x01; }, 20},
      {L"size.exe", [](Bytes& b, size_t s) { PutU32(b, s + kStoredSize, 0); }, 22},
      {L"word.exe", [](Bytes& b, size_t s) { b[s + kSettingsWord] ^= 0x40; }, 25},
      {L"count.exe", [](Bytes& b, size_t s) { PutU32(b, s + kFileCount, 0x80000000u); }, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    BoxRun run = RunDamaged(c.damage, c.name);
    ASSERT_TRUE(run.boxSeen) << run.started << " " << run.exited << " " << run.exitCode;
    EXPECT_EQ(run.caption, "Error");
    EXPECT_EQ(run.text, kCorrupt + std::to_string(c.code));
    EXPECT_EQ(run.exitCode, 1620u);
  }
}

TEST_F(PackageTest, OtherBuilderVersionIsRefused) {
  BoxRun run = RunDamaged([](Bytes& b, size_t s) { b[s + kVersion + 5] = '2'; }, L"version.exe");
  ASSERT_TRUE(run.boxSeen);
  EXPECT_EQ(run.text,
            "The installer version (28.0.3) does not match the version of Parnassel Setup (28.0.2).  Close all "
            "applications and reinstall Parnassel Setup.");
  EXPECT_EQ(run.exitCode, 1620u);
}

}  // namespace
