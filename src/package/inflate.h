// Inflating of the settings block and of archive blocks: zlib streams
// (RFC 1950 around RFC 1951 deflate), by the package layer's own decoder.
#pragma once
#include "core/string.h"

// Inflates the zlib stream `data` into `out` (reserved at 3 x size + 1024
// bytes, grown by doubling). False when the decoder's working memory cannot
// be had or the output would pass `limit` bytes. Input that ends before the
// stream does, or is damaged, ends the inflating with every byte decoded
// before that point; the block's checksum is what refuses it. Not a zlib
// stream at all: empty.
bool InflatePackageData(const uint8_t* data, size_t size, String& out, int32_t limit = 0x7FFFFFF0);

// The same into `buffer` from its start, whose bytes are reused: its length
// only grows (to the reserve, then by doubling), and the first `produced`
// bytes are the stream's. A buffer kept from stream to stream is allocated
// and touched once, not again for every stream.
bool InflatePackageDataInto(const uint8_t* data, size_t size, String& buffer, int32_t& produced,
                            int32_t limit = 0x7FFFFFF0);

// Where the decoder's working memory (its tables, some 12 KB) comes from:
// the engine's memory rules (a failure is reported, not fatal). Tests replace
// it to see the failure codes that no package bytes can cause. Returns the
// previous pair.
struct InflateMemory {
  void* (*allocate)(size_t size);
  void (*release)(void* block);
};
InflateMemory SetInflateMemory(InflateMemory memory);
