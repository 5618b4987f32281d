/*
 * Checks the memory functions against a system allocator that fails on request and a cache that
 * counts how often it is asked to give memory back. A failed FakeSystem::Reallocate leads to the
 * out-of-memory handling, which calls FreeMemory on the registered caches before another try. The
 * Memory fixture resets the counters, installs the fake allocator and registers its cache before
 * each of its tests, and undoes this afterwards. Tests that end the process do so inside
 * EXPECT_EXIT and then compare what fatal_capture recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "core/memory.h"
#include "fatal_capture.h"

namespace {

// A system allocator that fails a given number of times, then works.
struct FakeSystem {
  static int failuresLeft;  // < 0: fails for ever
  // Counts failed and successful tries alike.
  static int calls;
  static void* Reallocate(void* block, size_t size) {
    ++calls;
    if (failuresLeft != 0) {
      // A negative count is left as it is, so -1 never runs down to zero.
      if (failuresLeft > 0) --failuresLeft;
      return nullptr;
    }
    return std::realloc(block, size);
  }
  static void ReleaseBlock(void* block) { std::free(block); }
};
int FakeSystem::failuresLeft = 0;
int FakeSystem::calls = 0;

struct FakeCache : MemoryCache {
  // True tells the handler that something was freed and another try is worthwhile; when no cache
  // answers true, the retries end.
  bool answer = true;
  bool throws = false;
  // Questions with all == false are counted here, those with all == true in askedAll; one call
  // adds to just one of them.
  int asked = 0;
  int askedAll = 0;
  bool FreeMemory(bool all) override {
    ++(all ? askedAll : asked);
    // Thrown after counting, so a test can see that the throwing cache was asked.
    if (throws) throw std::runtime_error("ignored");
    return answer;
  }
};

class Memory : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeSystem::failuresLeft = 0;
    FakeSystem::calls = 0;
    previous_ = SetSystemAllocator({FakeSystem::Reallocate, FakeSystem::ReleaseBlock});
    ASSERT_TRUE(RegisterMemoryCache(&cache_));
  }
  void TearDown() override {
    // The cache is registered by its address and is a member of the fixture, so it has to leave
    // the list before the fixture is destroyed.
    UnregisterMemoryCache(&cache_);
    SetSystemAllocator(previous_);
  }
  void Fail(int times) { FakeSystem::failuresLeft = times; }

  FakeCache cache_;
  SystemAllocator previous_;
};

TEST_F(Memory, AllocateRetriesWhileCachesFree) {
  // Before the 100th retry the caches are told to release everything.
  const struct {
    // A run with n failures needs n + 1 system calls and asks the cache n times. Only the 100th
    // failure adds the question with all set, so that row expects 100 and 1.
    int failures, systemCalls, asked, askedAll;
  } cases[] = {{0, 1, 0, 0}, {3, 4, 3, 0}, {99, 100, 99, 0}, {100, 101, 100, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    FakeSystem::calls = 0;
    cache_.asked = cache_.askedAll = 0;
    Fail(c.failures);
    // The handler counts calls over the life of the process, so only the difference belongs to
    // this case.
    int32_t handlerCalls = OutOfMemoryHandlerCalls();
    void* p = Allocate(64);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 64);
    Release(p);
    EXPECT_EQ(FakeSystem::calls, c.systemCalls);
    EXPECT_EQ(cache_.asked, c.asked);
    EXPECT_EQ(cache_.askedAll, c.askedAll);
    EXPECT_EQ(OutOfMemoryHandlerCalls() - handlerCalls, c.failures);
  }
  // The flag stays set although each allocation succeeded in the end.
  EXPECT_TRUE(OutOfMemoryOccurred());
}

#if !defined(PS_RUNTIME_FREE)
TEST_F(Memory, AllocateGivesUpAfterHundredRetries) {
  Fail(-1);
  EXPECT_THROW(Allocate(64), std::bad_alloc);
  // One first try and 100 retries.
  EXPECT_EQ(FakeSystem::calls, 101);
  EXPECT_EQ(cache_.asked, 100);
  EXPECT_EQ(cache_.askedAll, 1);
}
#else
// A last-chance handler receives nothing but a text, so the test leaves its cache here for
// RecordCounts.
FakeCache* gCountedCache;
// EXPECT_EXIT runs its statement in a separate process, whose counters the test cannot read. The
// handler passes them on as text, such as 101/100/1 for system calls, asked and askedAll.
void RecordCounts(const char* text) {
  char line[64];
  std::snprintf(line, sizeof line, "%d/%d/%d", FakeSystem::calls, gCountedCache->asked, gCountedCache->askedAll);
  fatal_capture::Record("counts", line);
}

// Built without exceptions, the code cannot hand the last failure to its
// caller as an exception: it ends in the out-of-memory report instead.
TEST_F(Memory, AllocateGivesUpAfterHundredRetries) {
  gCountedCache = &cache_;
  fatal_capture::Begin();
  EXPECT_EXIT(
      {
        AddLastChanceHandler(RecordCounts);
        Fail(-1);
        Allocate(64);
      },
      ::testing::ExitedWithCode(1), "");
  auto records = fatal_capture::Records();
  // The handler's record comes first, then the displayed report.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "counts:101/100/1");
  EXPECT_EQ(records[1].compare(0, 22, "display:Out Of Memory."), 0) << records[1];
}
#endif

TEST_F(Memory, ReallocateKeepsTheBlockAcrossRetries) {
  char* p = static_cast<char*>(Allocate(4));
  std::memcpy(p, "abc", 4);
  // Growing the block fails five times before it works. The old block must stay valid through each
  // failure, or the text would be lost.
  Fail(5);
  p = static_cast<char*>(Reallocate(p, 4000));
  EXPECT_STREQ(p, "abc");
  EXPECT_EQ(cache_.asked, 5);
  Release(p);
}

// Only a build with exceptions can have a cache that throws.
#if !defined(PS_RUNTIME_FREE)
TEST_F(Memory, ThrowingCacheIsIgnored) {
  cache_.throws = true;
  // This cache does not throw and answers true. Being asked twice, it shows that the exception
  // from the first cache does not end the round, and its answer keeps the retries going.
  FakeCache second;
  ASSERT_TRUE(RegisterMemoryCache(&second));
  Fail(2);
  void* p = Allocate(8);
  Release(p);
  EXPECT_EQ(cache_.asked, 2);
  EXPECT_EQ(second.asked, 2);
  UnregisterMemoryCache(&second);
  cache_.throws = false;
  Fail(1);
  Release(Allocate(8));
  EXPECT_EQ(second.asked, 2);  // no longer registered
}
#endif

TEST_F(Memory, TryAllocateReturnsNothingInsteadOfDying) {
  // When nothing is freed, TryAllocate stops after one call and one question. When the cache keeps
  // freeing, it makes 100 calls with 99 questions between them, one retry fewer than Allocate, and
  // so never reaches the question with all set.
  const struct {
    bool cacheFrees;
    int systemCalls, asked;
  } cases[] = {{false, 1, 1}, {true, 100, 99}};
  for (const auto& c : cases) {
    FakeSystem::calls = 0;
    cache_.asked = 0;
    cache_.answer = c.cacheFrees;
    Fail(-1);
    int32_t handlerCalls = OutOfMemoryHandlerCalls();
    EXPECT_EQ(TryAllocate(nullptr, 16), nullptr);
    EXPECT_EQ(FakeSystem::calls, c.systemCalls);
    EXPECT_EQ(cache_.asked, c.asked);
    EXPECT_EQ(cache_.askedAll, 0);
    // These failures do not count towards the handler's total for the process.
    EXPECT_EQ(OutOfMemoryHandlerCalls(), handlerCalls);
  }
  Fail(3);
  cache_.answer = true;
  void* p = TryAllocate(nullptr, 16);
  EXPECT_NE(p, nullptr);
  Release(p);
}

TEST_F(Memory, ZeroSizeIsABlock) {
  // The C library's realloc may return null for size 0, but both calls here must give a block that
  // can be released.
  void* p = Allocate(0);
  EXPECT_NE(p, nullptr);
  p = Reallocate(p, 0);
  EXPECT_NE(p, nullptr);
  Release(p);
  Release(nullptr);
  EXPECT_EQ(cache_.asked, 0);
}

TEST_F(Memory, CacheListHasALimit) {
  // The array has one element more than can still be registered, so the loop ends on a refusal and
  // not at its own bound.
  FakeCache more[kMaxMemoryCaches];
  int registered = 0;
  while (registered < kMaxMemoryCaches && RegisterMemoryCache(&more[registered])) ++registered;
  EXPECT_EQ(registered, kMaxMemoryCaches - 1);  // the fixture holds one
  // The caches are locals and must leave the list before the test ends. Registering one again then
  // shows that the slots are free.
  for (int i = 0; i < registered; ++i) UnregisterMemoryCache(&more[i]);
  EXPECT_TRUE(RegisterMemoryCache(&more[0]));
  UnregisterMemoryCache(&more[0]);
}

// Builds the expected text for consecutive values: first 0xABC48 with a count of 2 and a CR as
// lead gives CR, 000ABC48, a space and 000ABC49.
std::string Words(uint32_t first, int count, const char* lead) {
  std::string out;
  char word[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(word, sizeof word, "%s%08X", i == 0 ? lead : " ", unsigned(first + i));
    out += word;
  }
  return out;
}

TEST(OutOfMemoryReport, Format) {
  uint32_t stack[kStackReportWords];
  // Each value shows its own index, so a skipped or repeated word is visible in the text: word 8
  // prints as 000ABC08.
  for (int i = 0; i < kStackReportWords; ++i) stack[i] = 0xABC00 + i;
  SetOutOfMemoryAdvice("Make sure the hard drive is not full.");
  char report[2048];
  int n = BuildOutOfMemoryReport(report, sizeof report, 1234, stack);
  std::string expected =
      "Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"
      "Requested size = 1234 (0x000004D2)\r\n\r\nStack contents:"
      "\r000ABC00 000ABC01 000ABC02 000ABC03 000ABC04 000ABC05 000ABC06 000ABC07"
      "\r000ABC08";
  std::string text(report, n);
  ASSERT_EQ(text.compare(0, expected.size(), expected), 0) << text;
  // The last row begins with word 0x48 = 72 and ends with word 79, which makes 80 words in 10
  // rows.
  std::string tail = Words(0xABC48, 8, "\r");
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(size_t(n), std::strlen(report));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4 + 10);  // 4 in the header, one per 8 words

  // Too small a buffer: cut and terminated.
  char small[40];
  n = BuildOutOfMemoryReport(small, sizeof small, 1, stack);
  // The return value leaves out the terminator: 39 characters and a zero fill the 40 bytes.
  EXPECT_EQ(n, 39);
  EXPECT_EQ(std::string(small), std::string("Out Of Memory.\r\nAdvice: Make sure the h"));
  // The advice outlives the test, so it is cleared for the tests that follow.
  SetOutOfMemoryAdvice("");
}

TEST_F(Memory, NothingFreedDiesWithTheReport) {
  // With nothing freed there is no retry: the first failure leads straight to the report, in each
  // kind of build.
  cache_.answer = false;
  SetOutOfMemoryAdvice("Make sure the hard drive is not full.");
  fatal_capture::Begin();
  EXPECT_EXIT(
      {
        Fail(-1);
        Allocate(0x12345);
      },
      ::testing::ExitedWithCode(1), "");
  auto records = fatal_capture::Records();
  ASSERT_EQ(records.size(), 1u);
  const std::string head =
      "display:Out Of Memory.\r\nAdvice: Make sure the hard drive is not full.\r\n"
      "Requested size = 74565 (0x00012345)\r\n\r\nStack contents:\r11223344 55667788 ";
  ASSERT_EQ(records[0].compare(0, head.size(), head), 0) << records[0];
  // 80 words of 8 hex digits, each after a CR (every 8th) or a space.
  std::string words = records[0].substr(head.size() - 19);
  // The head ends with a CR, two words and two spaces, 1 + 8 + 1 + 8 + 1 = 19 characters, so
  // stepping back by 19 starts the text at that CR. Each word then takes 9 characters, its
  // separator included.
  ASSERT_EQ(words.size(), 80u * 9);
  for (size_t i = 0; i < 80; ++i) {
    EXPECT_EQ(words[i * 9], i % 8 == 0 ? '\r' : ' ') << i;
    EXPECT_EQ(words.substr(i * 9 + 1, 8).find_first_not_of("0123456789ABCDEF"), std::string::npos) << i;
  }
  SetOutOfMemoryAdvice("");
}

FakeCache* gLimitCache;
// Records how often the cache was asked, then 1 if the text begins with the 14 characters of the
// report's title. A complete run gives a line such as 50000/1.
void RecordAsked(const char* text) {
  char line[64];
  std::snprintf(line, sizeof line, "%d/%d", gLimitCache->asked, int(std::strncmp(text, "Out Of Memory.", 14) == 0));
  fatal_capture::Record("asked", line);
}

// The handler stops asking the caches after 50,000 calls in the life of the
// process, even though they keep freeing, and dies.
TEST_F(Memory, HandlerGivesUpAfter50000Calls) {
  gLimitCache = &cache_;
  fatal_capture::Begin();
  EXPECT_EXIT(
      {
        AddLastChanceHandler(RecordAsked);
        Fail(-1);
        fatal_capture::Record("before", std::to_string(OutOfMemoryHandlerCalls()).c_str());
        // Each allocation succeeds after 99 failures, so that it never runs
        // out of tries and the calls add up in every build.
        for (;;) {
          Fail(99);
          Release(Allocate(8));
          // Leaving the loop would end the statement without an exit, and EXPECT_EXIT would fail.
          if (OutOfMemoryHandlerCalls() > 50000) break;  // must not get here
        }
      },
      ::testing::ExitedWithCode(1), "");
  auto records = fatal_capture::Records();
  ASSERT_EQ(records.size(), 3u);
  ASSERT_EQ(records[0].compare(0, 7, "before:"), 0);
  // Earlier tests in the same process may have used up some of the 50,000 calls, so the starting
  // count is read from the text after the 7 characters of "before:". A start of 300 would leave
  // 49700 questions.
  int before = std::atoi(records[0].c_str() + 7);
  EXPECT_EQ(records[1], "asked:" + std::to_string(50000 - before) + "/1");
  EXPECT_EQ(records[2].compare(0, 22, "display:Out Of Memory."), 0);
}

}  // namespace
