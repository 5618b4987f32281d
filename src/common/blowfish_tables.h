// The cipher's starting state: the fractional hexadecimal digits of pi, in
// order, 18 words of the P-array and then the four S-boxes.
#pragma once
#include <cstdint>

const int kBlowfishInitialWords = 18 + 4 * 256;

// Writes the state's words: worked out, not carried (4 KB that a program
// which keys a cipher at most once would rather not hold).
void BlowfishInitialState(uint32_t words[kBlowfishInitialWords]);
