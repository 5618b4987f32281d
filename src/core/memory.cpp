// The memory rules: retry, ask the caches to give memory back, then report
// and die through the fatal path.
#include "core/memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/fatal.h"

namespace {

void* SystemReallocate(void* block, size_t size) { return std::realloc(block, size); }
void SystemRelease(void* block) { std::free(block); }

SystemAllocator gSystem = {SystemReallocate, SystemRelease};

const int kRetries = 100;
const int32_t kHandlerCallLimit = 50000;

std::mutex gCachesLock;
MemoryCache* gCaches[kMaxMemoryCaches];
int gCacheCount = 0;

std::atomic<bool> gOutOfMemory{false};
std::atomic<int32_t> gHandlerCalls{0};
char gAdvice[256] = "";

// The list is copied first: a cache may allocate or unregister while it frees.
bool AskCaches(bool all) {
  MemoryCache* caches[kMaxMemoryCaches];
  int count;
  {
    std::lock_guard<std::mutex> lock(gCachesLock);
    count = gCacheCount;
    std::memcpy(caches, gCaches, sizeof(MemoryCache*) * count);
  }
  bool freed = false;
  for (int i = 0; i < count; ++i) {
    try {
      if (caches[i]->FreeMemory(all)) freed = true;
    } catch (...) {
    }
  }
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
  gOutOfMemory = true;
  if (++gHandlerCalls <= kHandlerCallLimit && AskCaches(false)) return true;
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
  if (!p) throw std::bad_alloc();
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
  std::lock_guard<std::mutex> lock(gCachesLock);
  if (gCacheCount == kMaxMemoryCaches) return false;
  gCaches[gCacheCount++] = cache;
  return true;
}

void UnregisterMemoryCache(MemoryCache* cache) {
  std::lock_guard<std::mutex> lock(gCachesLock);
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

bool OutOfMemoryOccurred() { return gOutOfMemory; }

int32_t OutOfMemoryHandlerCalls() { return gHandlerCalls; }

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
