// Allocation that never returns an absent block: it retries after asking the
// registered caches to give memory back, then reports and dies.
#pragma once
#include <cstddef>
#include <cstdint>

void* Allocate(size_t size);
void* Reallocate(void* block, size_t size);
void Release(void* block);
// Returns nullptr instead of dying; the caller reports its own error.
void* TryAllocate(void* block, size_t size);

// Something that holds memory it can give back when allocation fails.
class MemoryCache {
 public:
  // all: give back everything possible, not just what is cheap to rebuild.
  // Answers whether anything was freed.
  virtual bool FreeMemory(bool all) = 0;

 protected:
  virtual ~MemoryCache() {}
};

// At most kMaxMemoryCaches; false when the list is full.
const int kMaxMemoryCaches = 64;
bool RegisterMemoryCache(MemoryCache* cache);
void UnregisterMemoryCache(MemoryCache* cache);

// The advice line of the out-of-memory report (copied, at most 255 bytes).
void SetOutOfMemoryAdvice(const char* advice);
// Set once any allocation has run out of memory.
bool OutOfMemoryOccurred();
// Calls of the out-of-memory handler so far; after 50,000 it stops asking the
// caches and dies at once.
int32_t OutOfMemoryHandlerCalls();

// The report: "Out Of Memory.", the advice, the requested size and the
// `kStackReportWords` stack words (the first two are the markers 0x11223344,
// 0x55667788). Returns the length written; the text is cut to fit `size`.
const int kStackReportWords = 80;
int BuildOutOfMemoryReport(char* out, size_t size, size_t requested, const uint32_t* stack);

// The system allocator underneath, replaceable so that tests can make it fail.
struct SystemAllocator {
  void* (*reallocate)(void* block, size_t size);  // block may be null
  void (*release)(void* block);
};
// Returns the previous one.
SystemAllocator SetSystemAllocator(SystemAllocator allocator);
