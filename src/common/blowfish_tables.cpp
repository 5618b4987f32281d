// pi = 16 atan(1/5) - 4 atan(1/239) (Machin), summed in fixed point: word 0
// holds the integer part, the words after it 32 bits of fraction each, most
// significant first. Each division rounds down, which leaves an error of a
// few units in the last place per term; some ten thousand terms stay well
// inside the two words kept beyond those written.
#include "common/blowfish_tables.h"

#include <cstring>

namespace {

const int kGuardWords = 2;
const int kNumberWords = 1 + kBlowfishInitialWords + kGuardWords;

// (high:low) / d with high < d, so that the quotient fits 32 bits; high
// becomes the remainder. One instruction on the 32-bit x86 of the engine.
inline uint32_t DivideStep(uint32_t& high, uint32_t low, uint32_t d) {
#if defined(__i386__)
  uint32_t quotient;
  __asm__("divl %4" : "=a"(quotient), "=d"(high) : "a"(low), "d"(high), "rm"(d));
  return quotient;
#else
  uint64_t current = uint64_t(high) << 32 | low;
  high = uint32_t(current % d);
  return uint32_t(current / d);
#endif
}

// sum += term or sum -= term; term's words before `from` are zero.
void Accumulate(uint32_t* sum, const uint32_t* term, int from, bool subtract) {
  uint32_t carry = 0;
  for (int i = kNumberWords - 1; i >= 0 && (i >= from || carry); --i) {
    uint32_t t = i >= from ? term[i] : 0;
    uint64_t v = subtract ? uint64_t(sum[i]) - t - carry : uint64_t(sum[i]) + t + carry;
    sum[i] = uint32_t(v);
    carry = uint32_t(v >> 32) & 1;  // a borrow shows as the top bits all set
  }
}

// sum += sign * multiplier * atan(1/k), over the series
// atan(1/k) = 1/k - 1/(3k^3) + 1/(5k^5) - ...
void AddArctangent(uint32_t* sum, uint32_t multiplier, uint32_t k, bool subtract) {
  uint32_t power[kNumberWords] = {}, term[kNumberWords];
  uint32_t rest = multiplier % k;
  power[0] = multiplier / k;
  for (int i = 1; i < kNumberWords; ++i) power[i] = DivideStep(rest, 0, k);
  int first = 0;
  for (uint32_t n = 1;; n += 2) {
    while (first < kNumberWords && power[first] == 0) ++first;
    if (first == kNumberWords) break;
    // term = power / n and power /= k * k, in one pass: two independent
    // chains of divisions, which the processor overlaps.
    uint32_t termRest = 0, powerRest = 0;
    for (int i = first; i < kNumberWords; ++i) {
      uint32_t word = power[i];
      term[i] = DivideStep(termRest, word, n);
      power[i] = DivideStep(powerRest, word, k * k);
    }
    Accumulate(sum, term, first, ((n >> 1) & 1) != subtract);
  }
}

struct InitialWords {
  uint32_t words[kBlowfishInitialWords];
};

InitialWords WorkOutInitialWords() {
  uint32_t pi[kNumberWords] = {};
  AddArctangent(pi, 16, 5, false);
  AddArctangent(pi, 4, 239, true);
  InitialWords out;
  std::memcpy(out.words, pi + 1, sizeof out.words);
  return out;
}

}  // namespace

const uint32_t* BlowfishInitialState() {
  static const InitialWords kept = WorkOutInitialWords();
  return kept.words;
}
