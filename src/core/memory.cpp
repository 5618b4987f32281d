// The memory rules: retry, ask the caches to give memory back, then report
// and die through the fatal path.
#include "core/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__cpp_exceptions)
#include <new>
#endif

#include "core/fatal.h"
#include "core/lock.h"

namespace {

void* SystemReallocate(void* block, size_t size) { return std::realloc(block, size); }
void SystemRelease(void* block) { std::free(block); }

SystemAllocator gSystem = {SystemReallocate, SystemRelease};

const int kRetries = 100;
const int32_t kHandlerCallLimit = 50000;

Lock gCachesLock;
MemoryCache* gCaches[kMaxMemoryCaches];
int gCacheCount = 0;

bool gOutOfMemory = false;
int32_t gHandlerCalls = 0;
char gAdvice[256] = "";

// A build with exceptions ignores what a cache throws; the engine is built
// without them.
bool AskCache(MemoryCache* cache, bool all) {
#if defined(__cpp_exceptions)
  try {
    return cache->FreeMemory(all);
  } catch (...) {
    return false;
  }
#else
  return cache->FreeMemory(all);
#endif
}

// The list is copied first: a cache may allocate or unregister while it frees.
bool AskCaches(bool all) {
  MemoryCache* caches[kMaxMemoryCaches];
  int count;
  {
    Locked locked(gCachesLock);
    count = gCacheCount;
    std::memcpy(caches, gCaches, sizeof(MemoryCache*) * count);
  }
  bool freed = false;
  for (int i = 0; i < count; ++i)
    if (AskCache(caches[i], all)) freed = true;
  return freed;
}

// Copies the two markers and the stack from this frame upwards, as 32-bit
// words on every platform. Reading the callers' frames is what this is for,
// so the address sanitizer must not watch it.
__attribute__((noinline, no_sanitize_address)) void CaptureStack(uint32_t* words) {
  words[0] = 0x11223344;
  words[1] = 0x55667788;
  const volatile uint32_t* frame = static_cast<const volatile uint32_t*>(__builtin_frame_address(0));
  for (int i = 2; i < kStackReportWords; ++i) words[i] = frame[i - 2];
}

[[noreturn]] void DieOutOfMemory(size_t requested) {
  uint32_t stack[kStackReportWords];
  CaptureStack(stack);
  char report[1536];
  BuildOutOfMemoryReport(report, sizeof report, requested, stack);
  Fatal("%s", report);
}

// Answers "try again" when a cache freed something; otherwise dies.
bool OutOfMemoryHandler(size_t requested) {
  AtomicStore(gOutOfMemory, true);
  if (AtomicIncrement(gHandlerCalls) <= kHandlerCallLimit && AskCaches(false)) return true;
  DieOutOfMemory(requested);
}

void* Obtain(void* block, size_t size) {
  if (size == 0) size = 1;  // a zero-size request must not read as a failure
  void* p = gSystem.reallocate(block, size);
  for (int retry = 1; !p && retry <= kRetries; ++retry) {
    OutOfMemoryHandler(size);
    if (retry == kRetries) AskCaches(true);
    p = gSystem.reallocate(block, size);
  }
  // Every try failed although the caches kept freeing. A build with
  // exceptions hands the caller the standard out-of-memory exception; without
  // them the failure cannot leave this function, so it ends in the report.
#if defined(__cpp_exceptions)
  if (!p) throw std::bad_alloc();
#else
  if (!p) DieOutOfMemory(size);
#endif
  return p;
}

}  // namespace

void* Allocate(size_t size) { return Obtain(nullptr, size); }

void* Reallocate(void* block, size_t size) { return Obtain(block, size); }

void Release(void* block) {
  if (block) gSystem.release(block);
}

void* TryAllocate(void* block, size_t size) {
  if (size == 0) size = 1;
  for (int attempt = 1;; ++attempt) {
    if (void* p = gSystem.reallocate(block, size)) return p;
    if (attempt == kRetries || !AskCaches(false)) return nullptr;
  }
}

bool RegisterMemoryCache(MemoryCache* cache) {
  Locked locked(gCachesLock);
  if (gCacheCount == kMaxMemoryCaches) return false;
  gCaches[gCacheCount++] = cache;
  return true;
}

void UnregisterMemoryCache(MemoryCache* cache) {
  Locked locked(gCachesLock);
  for (int i = 0; i < gCacheCount; ++i) {
    if (gCaches[i] != cache) continue;
    std::memmove(gCaches + i, gCaches + i + 1, sizeof(MemoryCache*) * (gCacheCount - i - 1));
    --gCacheCount;
    return;
  }
}

void SetOutOfMemoryAdvice(const char* advice) {
  std::snprintf(gAdvice, sizeof gAdvice, "%s", advice ? advice : "");
}

bool OutOfMemoryOccurred() { return AtomicLoad(gOutOfMemory); }

int32_t OutOfMemoryHandlerCalls() { return AtomicLoad(gHandlerCalls); }

int BuildOutOfMemoryReport(char* out, size_t size, size_t requested, const uint32_t* stack) {
  if (size == 0) return 0;
  int n = std::snprintf(out, size, "%s.\r\nAdvice: %s\r\nRequested size = %u (0x%08X)\r\n\r\nStack contents:",
                        "Out Of Memory", gAdvice, unsigned(requested), unsigned(requested));
  for (int i = 0; i < kStackReportWords && n >= 0 && size_t(n) < size; ++i)
    n += std::snprintf(out + n, size - n, "%c%08X", i % 8 == 0 ? '\r' : ' ', unsigned(stack[i]));
  if (n < 0) n = 0;
  if (size_t(n) >= size) n = int(size - 1);
  return n;
}

SystemAllocator SetSystemAllocator(SystemAllocator allocator) {
  SystemAllocator previous = gSystem;
  gSystem = allocator;
  return previous;
}
