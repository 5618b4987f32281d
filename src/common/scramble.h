// The light protection of an unenciphered settings block: XOR with the
// header's settings word. Applying it twice gives the original bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// Each complete 32-bit little-endian word is XORed with `word`; the 1 to 3
// remaining bytes with the bytes of `word` from the lowest up.
void ScrambleXor(void* data, size_t length, uint32_t word);
