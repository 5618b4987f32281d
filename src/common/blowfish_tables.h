// The cipher's starting state: the fractional hexadecimal digits of pi, in
// order, 18 words of the P-array and then the four S-boxes.
#pragma once
#include <cstdint>

const int kBlowfishInitialWords = 18 + 4 * 256;

// The state's kBlowfishInitialWords words: worked out on the first call (some
// tens of milliseconds) and kept, not carried in the program (4 KB that it
// would rather not hold).
const uint32_t* BlowfishInitialState();
