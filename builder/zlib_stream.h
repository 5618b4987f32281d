// zlib streams for the settings block and the archive blocks (written; the
// engine's own inflater reads them back).
#pragma once
#include <cstddef>
#include <optional>

#include "bytes.h"

// A zlib stream of `data` at `level` (0 to 9, 9 the smallest). The stream
// follows `headRoom` zero bytes, room for what the caller puts in front of it.
Bytes Deflate(const uint8_t* data, size_t size, int level, size_t headRoom = 0);
// True when deflate could not make `data` smaller, so that storing it (level
// 0) gives a stream as short and spares the time deflate spends finding
// nothing (as much as for text): every 64 KiB of it has at least 7.995 bits
// of entropy per byte, too close to 8 for Huffman codes to gain, and less
// than 1/1024 of it repeats, 8 bytes or more, within deflate's 32 KiB
// window. Data shorter than 64 KiB is never judged so.
bool GainsNothingFromDeflate(const uint8_t* data, size_t size);
// A zlib stream of exactly `total` bytes holding `data`: the compressed data
// is followed by empty deflate blocks. Nothing when `total` is below
// PaddedDeflateMinimum. Used to end the settings block on an alignment
// boundary.
std::optional<Bytes> DeflateToSize(const uint8_t* data, size_t size, int level, size_t total);
size_t PaddedDeflateMinimum(const uint8_t* data, size_t size, int level);
