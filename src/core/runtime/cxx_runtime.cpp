// What compiled C++ expects of its run-time library, for the engine, which
// links without the compiled C++ library: the allocation operators, over the
// memory rules, and the end of a pure virtual call. Only the engine links
// this; the test programs keep the library's own.
#include <new>

#include "core/fatal.h"
#include "core/memory.h"

// Plain `new` never answers an absent block: it retries, asks the caches and
// at last dies with the out-of-memory report, as Allocate does. The nothrow
// forms may answer nullptr by their contract, which is TryAllocate's.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return TryAllocate(nullptr, size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return TryAllocate(nullptr, size); }

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

// The tag object of the nothrow forms (the standard algorithms' temporary
// buffers ask for memory with it); the library would otherwise define it.
namespace std {
const nothrow_t nothrow{};
}  // namespace std

// Reached only through a call of a pure virtual function, from a constructor
// or destructor of an abstract class: a fault of our own.
extern "C" void __cxa_pure_virtual() { CORE_FATAL(); }
