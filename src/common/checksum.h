// The package checksum: guards the settings block, every archive block, every
// file's data and the engine image. Also the hash of String keys.
#pragma once
#include <cstddef>
#include <cstdint>

const uint32_t kChecksumStart = 0x79E2BC9Du;

// kChecksumStart, plus every complete 32-bit little-endian word, plus each of
// the 1 to 3 remaining bytes as a signed byte, plus the length; all wrapping.
// Empty data gives kChecksumStart. Reads bytes one by one: any alignment.
uint32_t PackageChecksum(const void* data, size_t length);
