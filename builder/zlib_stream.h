// zlib streams for the settings block and the archive blocks (written; the
// engine's own inflater reads them back).
#pragma once
#include <cstddef>
#include <optional>

#include "bytes.h"

// The stream follows `headRoom` zero bytes, room for what the caller puts in
// front of it.
Bytes Deflate(const uint8_t* data, size_t size, int level, size_t headRoom = 0);
// A zlib stream of exactly `total` bytes holding `data`: the compressed data
// is followed by empty deflate blocks. Nothing when `total` is below
// PaddedDeflateMinimum. Used to end the settings block on an alignment
// boundary.
std::optional<Bytes> DeflateToSize(const uint8_t* data, size_t size, int level, size_t total);
size_t PaddedDeflateMinimum(const uint8_t* data, size_t size, int level);
