// zlib inflating of the settings block and of archive blocks.
#pragma once
#include "core/string.h"

// Inflates a zlib stream (RFC 1950) fed and drained in 16 KiB pieces, into
// `out` (reserved at 3 x size + 1024 bytes). False when zlib cannot be set
// up, reports a stream error or runs out of memory, or the output would pass
// `limit` bytes. Input that ends before the stream does, and other zlib
// results, end the inflating with what was produced so far; a damaged
// stream then fails its checksum.
bool InflatePackageData(const uint8_t* data, size_t size, String& out, int32_t limit = 0x7FFFFFF0);

// Where zlib's own working memory comes from: the engine's memory rules
// (a failure is reported, not fatal). Tests replace it to see the failure
// codes that no package bytes can cause. Returns the previous pair.
struct InflateMemory {
  void* (*allocate)(size_t size);
  void (*release)(void* block);
};
InflateMemory SetInflateMemory(InflateMemory memory);
