// Division of 64-bit integers, which a 32-bit x86 program calls by name for
// every `/` and `%` on them. The compiler's own library brings larger general
// versions, and unwind tables that nothing here reads; these divide by a
// 32-bit divisor (sizes, positions and times, nearly every case) with the
// processor's own division, and by a larger one bit by bit, which takes at
// most 32 rounds since the quotient then fits 32 bits. Division by zero
// faults as the processor's division does.
#include <stdint.h>

namespace {

// (high:low) / divisor, with high < divisor so that the quotient fits.
inline uint32_t DivideWide(uint32_t high, uint32_t low, uint32_t divisor, uint32_t& rest) {
  uint32_t quotient;
  __asm__("divl %4" : "=a"(quotient), "=d"(rest) : "a"(low), "d"(high), "rm"(divisor));
  return quotient;
}

uint64_t DivideUnsigned(uint64_t n, uint64_t d, uint64_t& rest) {
  uint32_t dHigh = uint32_t(d >> 32), dLow = uint32_t(d);
  uint32_t nHigh = uint32_t(n >> 32);
  if (dHigh == 0) {
    uint32_t r = nHigh % dLow;
    uint32_t qHigh = nHigh / dLow;
    uint32_t qLow = DivideWide(r, uint32_t(n), dLow, r);
    rest = r;
    return (uint64_t(qHigh) << 32) | qLow;
  }
  if (n < d) {
    rest = n;
    return 0;
  }
  // Both high words are non-zero here: align the divisor's top bit with the
  // dividend's, then subtract it where it fits, one bit of the quotient a round.
  int shift = __builtin_clz(dHigh) - __builtin_clz(nHigh);
  d <<= shift;
  uint32_t q = 0;
  for (int i = 0; i <= shift; ++i) {
    q <<= 1;
    if (n >= d) {
      n -= d;
      q |= 1;
    }
    d >>= 1;
  }
  rest = n;
  return q;
}

inline uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }

}  // namespace

extern "C" {

uint64_t __udivdi3(uint64_t n, uint64_t d) {
  uint64_t rest;
  return DivideUnsigned(n, d, rest);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t rest;
  DivideUnsigned(n, d, rest);
  return rest;
}

// The quotient rounds toward zero; the remainder takes the dividend's sign.
int64_t __divdi3(int64_t n, int64_t d) {
  uint64_t rest;
  uint64_t q = DivideUnsigned(Magnitude(n), Magnitude(d), rest);
  return (n < 0) != (d < 0) ? int64_t(0 - q) : int64_t(q);
}

int64_t __moddi3(int64_t n, int64_t d) {
  uint64_t rest;
  DivideUnsigned(Magnitude(n), Magnitude(d), rest);
  return n < 0 ? int64_t(0 - rest) : int64_t(rest);
}

// Both at once, as the compiler asks where it wants quotient and remainder.
uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* remainder) {
  uint64_t rest;
  uint64_t q = DivideUnsigned(n, d, rest);
  if (remainder) *remainder = rest;
  return q;
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* remainder) {
  uint64_t rest;
  uint64_t q = DivideUnsigned(Magnitude(n), Magnitude(d), rest);
  if (remainder) *remainder = n < 0 ? int64_t(0 - rest) : int64_t(rest);
  return (n < 0) != (d < 0) ? int64_t(0 - q) : int64_t(q);
}

}  // extern "C"
