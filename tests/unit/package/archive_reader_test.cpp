#include "package/archive_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "common/checksum.h"
#include "package/inflate.h"

#include "package_writer.h"

using namespace testpkg;

namespace {

struct Collector : ExtractionSink {
  std::vector<std::string> names, data, icons;
  std::vector<int> positions;
  std::vector<uint32_t> uiLevels;
  int texts = 0;
  int failWith = 0;
  void ReadingBlock() override { ++texts; }
  void ProgressPosition(int p) override { positions.push_back(p); }
  int HandleFile(const FileRecord& r) override {
    names.push_back(r.name.Text());
    data.push_back(std::string(reinterpret_cast<const char*>(r.data), r.size));
    icons.push_back(r.icon.Text());
    uiLevels.push_back(r.uiLevel);
    return failWith;
  }
};

// The header's part of the archive, and the settings' flags.
struct ArchiveState : PackageHeader {
  uint64_t ProductFlags = 0;
};

// The archive state of one test: files, their sizes, the cipher.
struct Archive {
  std::vector<File> files;
  Bytes sizes;
  Bytes bytes;
  ArchiveState st;

  explicit Archive(std::vector<File> f, uint64_t flags = 0, bool encipher = false) : files(std::move(f)) {
    Writer w;
    for (auto& file : files) w.U32(uint32_t(file.data.size()));
    sizes = w.b;
    st.fileCount = int32_t(files.size());
    st.fileSizes = sizes.data();
    st.ProductFlags = flags;
    if (encipher) {
      st.ProductFlags2 = uint32_t(FlagMask(kFlags2Enciphered));
      const uint8_t key[8] = {8, 7, 6, 5, 4, 3, 2, 1};
      BlowfishSetKey(st.blowfishState, key, 8);
    }
  }
  // Cuts the record stream into blocks at the given offsets.
  void Blocks(std::vector<size_t> cuts) {
    Bytes stream = RecordStream(files);
    cuts.push_back(stream.size());
    size_t from = 0;
    bytes.clear();
    for (size_t to : cuts) {
      Bytes part(stream.begin() + from, stream.begin() + to);
      Bytes block = Block(part, HasFlag(st.ProductFlags, kFlagCompressedBlocks),
                          HasFlag(st.ProductFlags2, kFlags2Enciphered) ? &st.blowfishState : nullptr);
      bytes.insert(bytes.end(), block.begin(), block.end());
      from = to;
    }
  }
  // The walk over the bytes in memory, and again through a reader of the
  // file's pieces: both must hand over the same records and end alike.
  int Run(Collector& c, BlockHelper* helper = nullptr) {
    int code = ExtractFiles(st, st.ProductFlags, bytes.data(), bytes.size(), c, helper);
    Collector read;
    read.failWith = c.failWith;
    ArchiveBytes file;
    file.length = bytes.size();
    file.read = ReadAt;
    file.context = &bytes;
    EXPECT_EQ(ExtractFiles(st, st.ProductFlags, file, read, helper), code);
    EXPECT_EQ(read.names, c.names);
    EXPECT_EQ(read.data, c.data);
    EXPECT_EQ(read.positions, c.positions);
    EXPECT_EQ(read.texts, c.texts);
    return code;
  }
  static bool ReadAt(void* context, int64_t position, void* out, int32_t n) {
    const Bytes& b = *static_cast<const Bytes*>(context);
    EXPECT_TRUE(position >= 0 && n >= 0 && uint64_t(position) + uint64_t(n) <= b.size()) << "read outside the archive";
    if (position < 0 || n < 0 || uint64_t(position) + uint64_t(n) > b.size()) return false;
    memcpy(out, b.data() + position, size_t(n));
    return true;
  }
};

// Helpers that run the unpacking of the blocks ahead at once, or only when
// the walk waits for them, on one lane or on several: the results must not
// depend on when the jobs run.
struct AtOnce : BlockHelper {
  void Start(int, void (*job)(void*), void* context) override { job(context); }
  void Wait(int) override {}
};
struct WhenWaited : BlockHelper {
  explicit WhenWaited(int lanes = 1) : lanes(lanes), job(lanes), context(lanes) {}
  int lanes;
  std::vector<void (*)(void*)> job;
  std::vector<void*> context;
  int jobs = 0;
  int mostWaiting = 0;  // jobs started and not yet waited for, at most
  int Lanes() override { return lanes; }
  void Start(int lane, void (*j)(void*), void* c) override {
    EXPECT_TRUE(lane >= 0 && lane < lanes) << "lane " << lane;
    EXPECT_EQ(job[lane], nullptr) << "a job started before the last was waited for";
    job[lane] = j, context[lane] = c;
    int waiting = 0;
    for (auto w : job) waiting += w != nullptr;
    if (waiting > mostWaiting) mostWaiting = waiting;
  }
  void Wait(int lane) override {
    if (job[lane]) job[lane](context[lane]), ++jobs;
    job[lane] = nullptr;
  }
  bool Idle() const {
    for (auto j : job)
      if (j) return false;
    return true;
  }
};

// Real threads, one per lane, started for each job and joined when waited.
struct Threads : BlockHelper {
  explicit Threads(int lanes) : threads(lanes) {}
  std::vector<std::thread> threads;
  int Lanes() override { return int(threads.size()); }
  void Start(int lane, void (*job)(void*), void* context) override {
    EXPECT_FALSE(threads[lane].joinable()) << "a job started before the last was waited for";
    threads[lane] = std::thread(job, context);
  }
  void Wait(int lane) override {
    if (threads[lane].joinable()) threads[lane].join();
  }
};

uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<File> ThreeFiles() {
  File a, b, c;
  a.name = "a.txt", a.data = "alpha", a.flags = 1, a.icon = "a.ico";
  b.name = "sub\\b.msi", b.data = std::string(3000, 'b'), b.kind = kFileMsiPackage;
  c.name = "empty.dat", c.data = "";
  return {a, b, c};
}

}  // namespace

TEST(ExtractFiles, EveryBlockFormHandsOverTheSameRecords) {
  struct Form {
    bool compress, encipher;
  } const forms[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Form& f : forms) {
    SCOPED_TRACE(f.compress * 2 + f.encipher);
    Archive a(ThreeFiles(), f.compress ? FlagMask(kFlagCompressedBlocks) : 0, f.encipher);
    a.Blocks({});
    Collector c;
    ASSERT_EQ(a.Run(c), 0);
    EXPECT_EQ(c.names, (std::vector<std::string>{"a.txt", "sub\\b.msi", "empty.dat"}));
    EXPECT_EQ(c.data[1], std::string(3000, 'b'));
    EXPECT_EQ(c.data[2], "");
    EXPECT_EQ(c.icons[0], "a.ico");
    EXPECT_EQ(c.icons[1], "");
    EXPECT_EQ(c.uiLevels[1], 5u);
    EXPECT_EQ(c.positions, (std::vector<int>{28, 48, 69}));
    EXPECT_EQ(c.texts, 1);
  }
}

TEST(ExtractFiles, ARecordSpanningThreeBlocks) {
  for (uint64_t flags : {uint64_t(0), FlagMask(kFlagCompressedBlocks)}) {
    Archive a(ThreeFiles(), flags);
    Bytes stream = RecordStream(a.files);
    size_t firstLen = 4 + RecordBody(a.files[0]).size();
    // The second record's body is split across three blocks after its length.
    a.Blocks({firstLen + 4 + 10, firstLen + 4 + 2000});
    AtOnce atOnce;
    WhenWaited whenWaited, threeLanes(3);
    for (BlockHelper* helper : {static_cast<BlockHelper*>(nullptr), static_cast<BlockHelper*>(&atOnce),
                                static_cast<BlockHelper*>(&whenWaited), static_cast<BlockHelper*>(&threeLanes)}) {
      Collector c;
      ASSERT_EQ(a.Run(c, helper), 0);
      EXPECT_EQ(c.names, (std::vector<std::string>{"a.txt", "sub\\b.msi", "empty.dat"}));
      EXPECT_EQ(c.data[1], std::string(3000, 'b'));
      EXPECT_EQ(c.texts, 3);
    }
    // Blocks two and three were unpacked ahead, in memory and through the reader.
    EXPECT_EQ(whenWaited.jobs, 4);
    EXPECT_EQ(threeLanes.jobs, 4);
  }
}

TEST(ExtractFiles, NoFilesAndAnEmptyArchive) {
  Archive a({});
  Collector c;
  EXPECT_EQ(a.Run(c), 0);
  EXPECT_TRUE(c.names.empty());
}

TEST(ExtractFiles, EveryBrokenRuleHasItsCode) {
  struct Case {
    int code;
    std::function<void(Archive&)> breakIt;
  } const cases[] = {
      {61, [](Archive& a) { a.bytes = {0, 0, 0, 0, 0x9D, 0xBC, 0xE2, 0x79}; }},
      {63, [](Archive& a) { a.bytes[3] = 0x80; }},  // 2^31 and more is a length, not a negative number
      {63, [](Archive& a) { a.bytes[3] = 0xFF; }},
      {63, [](Archive& a) { a.bytes[0] += 1; }},
      {62, [](Archive& a) { a.bytes[4] ^= 1; }},
      {62, [](Archive& a) { a.bytes[20] ^= 1; }},
      {80, [](Archive& a) { a.bytes.push_back(0); }},
      {83, [](Archive& a) { a.st.fileCount = 2; }},
      {63, [](Archive& a) {  // more records than the blocks hold
         a.files.push_back(File());
         a.sizes.insert(a.sizes.end(), {0, 0, 0, 0});
         a.st.fileSizes = a.sizes.data();
         a.st.fileCount = 4;
       }},
      {70, [](Archive& a) { a.files[0].name = ""; a.Blocks({}); }},
      {100, [](Archive& a) { a.files[1].badChecksum = true; a.Blocks({}); }},
      {100, [](Archive& a) { a.sizes[4] = 0xFF; a.sizes[5] = 0x0F; }},  // data runs past the record body
  };
  AtOnce atOnce;
  WhenWaited whenWaited, threeLanes(3);
  for (BlockHelper* helper : {static_cast<BlockHelper*>(nullptr), static_cast<BlockHelper*>(&atOnce),
                              static_cast<BlockHelper*>(&whenWaited), static_cast<BlockHelper*>(&threeLanes)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.code);
      Archive a(ThreeFiles());
      a.Blocks({});
      c.breakIt(a);
      Collector col;
      EXPECT_EQ(a.Run(col, helper), c.code);
    }
  }
}

// A block after the last record fails only as a leftover, even when it was
// unpacked ahead and found broken; a broken block the walk needs keeps its
// own code.
TEST(ExtractFiles, ABlockUnpackedAheadCountsWhenNeeded) {
  Archive a(ThreeFiles());
  Bytes stream = RecordStream(a.files);
  a.Blocks({stream.size() / 2});
  Bytes junk = {0, 0, 0, 0, 0x9D, 0xBC, 0xE2, 0x79};  // a block of length 0
  Bytes broken = a.bytes;
  broken[broken.size() - 1] ^= 1;  // the second block's checksum fails
  WhenWaited whenWaited, threeLanes(3);
  AtOnce atOnce;
  for (BlockHelper* helper : {static_cast<BlockHelper*>(nullptr), static_cast<BlockHelper*>(&atOnce),
                              static_cast<BlockHelper*>(&whenWaited), static_cast<BlockHelper*>(&threeLanes)}) {
    Archive extra = a;
    extra.st.fileSizes = extra.sizes.data();
    extra.bytes.insert(extra.bytes.end(), junk.begin(), junk.end());
    Collector c;
    EXPECT_EQ(extra.Run(c, helper), kCorruptArchiveLeftOver);
    EXPECT_EQ(c.names.size(), 3u);
    Archive bad = a;
    bad.st.fileSizes = bad.sizes.data();
    bad.bytes = broken;
    Collector d;
    EXPECT_EQ(bad.Run(d, helper), kCorruptBlockChecksum);
  }
}

TEST(ExtractFiles, TheHandlerCanStopTheWalk) {
  Archive a(ThreeFiles());
  a.Blocks({10, 20});
  WhenWaited whenWaited, threeLanes(3);
  for (BlockHelper* helper : {static_cast<BlockHelper*>(nullptr), static_cast<BlockHelper*>(&whenWaited),
                              static_cast<BlockHelper*>(&threeLanes)}) {
    Collector c;
    c.failWith = kCorruptFileKind;
    EXPECT_EQ(a.Run(c, helper), kCorruptFileKind);
    EXPECT_EQ(c.names.size(), 1u);
  }
  // The walk waited for the blocks it had started before it returned.
  EXPECT_TRUE(whenWaited.Idle());
  EXPECT_TRUE(threeLanes.Idle());
}

// Ten files of falling sizes in blocks of 500 stream bytes, so that most
// records span blocks and the buffer that gathers them is reused shorter.
// One block far into the archive is broken: with the window unpacking up to
// three blocks ahead, the walk still hands over exactly the records that end
// before that block, reports the block's own code, and handles nothing
// after it.
TEST(ExtractFiles, ABrokenBlockFarAheadStopsTheWalkWhereItStands) {
  std::vector<File> files;
  for (int i = 0; i < 10; ++i) {
    File f;
    f.name = "f" + std::to_string(i) + ".dat";
    for (int k = 0; k < 1200 - 100 * i; ++k) f.data.push_back(char('a' + (k * 7 + i) % 26));
    files.push_back(f);
  }
  Bytes stream = RecordStream(files);
  std::vector<size_t> cuts, ends;
  for (size_t at = 500; at < stream.size(); at += 500) cuts.push_back(at);
  for (size_t at = 0; at < stream.size();) ends.push_back(at += 4 + LoadLE32(stream.data() + at));
  const size_t brokenBlock = 10;
  ASSERT_LT(brokenBlock, cuts.size());
  // The records that end before the broken block begins.
  size_t before = 0;
  while (ends[before] <= cuts[brokenBlock - 1]) ++before;
  ASSERT_GT(before, 2u);
  ASSERT_LT(before, files.size());

  struct Break {
    const char* what;
    int code;
    void (*apply)(Bytes& block);
  } const breaks[] = {
      {"its checksum", kCorruptBlockChecksum, [](Bytes& b) { b[b.size() - 1] ^= 1; }},
      {"a length of 0", kCorruptBlockTooShort, [](Bytes& b) { b[0] = b[1] = b[2] = b[3] = 0; }},
      {"a length past the archive", kCorruptBlockTooLong, [](Bytes& b) { b[3] = 0x40; }},
  };
  struct Form {
    bool compress, encipher;
  } const forms[] = {{false, false}, {true, false}, {true, true}};
  for (const Form& form : forms) {
    for (const Break& br : breaks) {
      SCOPED_TRACE(std::string(br.what) + (form.compress ? ", compressed" : "") + (form.encipher ? ", enciphered" : ""));
      Archive a(files, form.compress ? FlagMask(kFlagCompressedBlocks) : 0, form.encipher);
      a.Blocks(cuts);
      // Find the broken block's bytes by walking the heads.
      size_t at = 0;
      for (size_t k = 0; k < brokenBlock; ++k) at += 8 + LoadLE32(a.bytes.data() + at);
      size_t storedEnd = at + 8 + LoadLE32(a.bytes.data() + at);
      Bytes block(a.bytes.begin() + long(at), a.bytes.begin() + long(storedEnd));
      br.apply(block);
      std::copy(block.begin(), block.end(), a.bytes.begin() + long(at));

      AtOnce atOnce;
      WhenWaited whenWaited, threeLanes(3);
      Threads fourThreads(4);
      Collector alone;
      ASSERT_EQ(a.Run(alone), br.code);
      ASSERT_EQ(alone.names.size(), before);
      for (size_t i = 0; i < before; ++i) EXPECT_EQ(alone.data[i], files[i].data) << i;
      for (BlockHelper* helper : {static_cast<BlockHelper*>(&atOnce), static_cast<BlockHelper*>(&whenWaited),
                                  static_cast<BlockHelper*>(&threeLanes), static_cast<BlockHelper*>(&fourThreads)}) {
        Collector c;
        EXPECT_EQ(a.Run(c, helper), br.code);
        EXPECT_EQ(c.names, alone.names);
        EXPECT_EQ(c.data, alone.data);
        EXPECT_EQ(c.positions, alone.positions);
        EXPECT_EQ(c.texts, alone.texts);
      }
      // The window was used to its width, and nothing was left running.
      EXPECT_EQ(threeLanes.mostWaiting, 3);
      EXPECT_TRUE(threeLanes.Idle());
    }
  }
}

// Blocks larger than the builder's usual megabyte take fewer lanes: the
// window holds some 4 MiB of unpacked blocks, however many lanes there are,
// and at least one block however large.
TEST(ExtractFiles, LargeBlocksNarrowTheWindow) {
  File big;
  big.name = "big.dat";
  big.data = std::string(24 << 20, 'z');
  struct Case {
    size_t block;
    int most;
  } const cases[] = {{1 << 20, 4}, {2 << 20, 2}, {6 << 20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    Archive a({big}, FlagMask(kFlagCompressedBlocks));
    std::vector<size_t> cuts;
    for (size_t at = c.block; at < big.data.size(); at += c.block) cuts.push_back(at);
    a.Blocks(cuts);
    WhenWaited eightLanes(8);
    Collector col;
    ASSERT_EQ(ExtractFiles(a.st, a.st.ProductFlags, a.bytes.data(), a.bytes.size(), col, &eightLanes), 0);
    ASSERT_EQ(col.data.size(), 1u);
    EXPECT_TRUE(col.data[0] == big.data);
    EXPECT_EQ(eightLanes.mostWaiting, c.most);
  }
}

// zlib without working memory: the one way a block cannot be inflated.
TEST(ExtractFiles, BlockThatCannotBeInflatedIs60) {
  Archive a(ThreeFiles(), FlagMask(kFlagCompressedBlocks));
  a.Blocks({});
  Collector ok;
  ASSERT_EQ(a.Run(ok), 0);
  InflateMemory old = SetInflateMemory({[](size_t) -> void* { return nullptr; }, [](void*) {}});
  Collector col;
  EXPECT_EQ(a.Run(col), 60);
  SetInflateMemory(old);
  EXPECT_TRUE(col.names.empty());
}

// The archive's checksum read in pieces is the checksum of the whole, also
// when the last piece is not a whole number of words.
TEST(VerifyArchiveChecksum, InPiecesAsWhole) {
  Bytes bytes((1 << 20) * 2 + 3);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7919 >> 3);
  ArchiveState st;
  st.archiveChecksum = PackageChecksum(bytes.data(), bytes.size());
  ArchiveBytes file;
  file.length = bytes.size();
  file.read = Archive::ReadAt;
  file.context = &bytes;
  EXPECT_EQ(VerifyArchiveChecksum(st, file), 0);
  bytes[(1 << 20) + 5] ^= 0x40;
  EXPECT_EQ(VerifyArchiveChecksum(st, file), kCorruptArchiveChecksum);
}
