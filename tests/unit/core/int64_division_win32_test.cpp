// The engine's own 64-bit division (src/core/runtime/int64_division.cpp),
// linked into this program in place of the compiler's library: every `/` and
// `%` on 64-bit values below goes through it. The operands pass through
// volatile variables so that nothing is worked out at compile time.
#include <stdint.h>

#include <gtest/gtest.h>

namespace {

template <typename T>
T Opaque(T v) {
  volatile T held = v;
  return held;
}

TEST(Int64Division, KnownQuotientsAndRemainders) {
  struct Case {
    uint64_t n, d, q, r;
  };
  const Case unsignedCases[] = {
      {0, 7, 0, 0},
      {0xFFFFFFFFFFFFFFFFull, 3, 0x5555555555555555ull, 0},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull, 0x100000001ull, 0},
      {0xFFFFFFFFFFFFFFFFull, 0x100000000ull, 0xFFFFFFFFull, 0xFFFFFFFFull},
      {0x123456789ABCDEF0ull, 0x87654321ull, 0x226B9022ull, 0x38BC648Eull},
      {0x123456789ABCDEF0ull, 0x1234567800000000ull, 1, 0x9ABCDEF0ull},
      {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0, 0x8000000000000000ull},
      {5, 0x100000001ull, 0, 5},
      {0xFFFFFFFF00000000ull, 0xFFFFFFFF00000001ull, 0, 0xFFFFFFFF00000000ull},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 1, 0},
  };
  for (const Case& c : unsignedCases) {
    EXPECT_EQ(Opaque(c.n) / Opaque(c.d), c.q) << std::hex << c.n << " / " << c.d;
    EXPECT_EQ(Opaque(c.n) % Opaque(c.d), c.r) << std::hex << c.n << " % " << c.d;
  }
  struct SignedCase {
    int64_t n, d, q, r;
  };
  // The quotient rounds toward zero, the remainder has the dividend's sign.
  const SignedCase signedCases[] = {
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {-7, -2, 3, -1},
      {INT64_MIN, 1, INT64_MIN, 0},
      {INT64_MIN, 3, -3074457345618258602ll, -2},
      {INT64_MAX, -1099511627781ll, -8388607, 1099469684740ll},
      {-1000000000000ll, 86400, -11574074, -6400},
  };
  for (const SignedCase& c : signedCases) {
    EXPECT_EQ(Opaque(c.n) / Opaque(c.d), c.q) << c.n << " / " << c.d;
    EXPECT_EQ(Opaque(c.n) % Opaque(c.d), c.r) << c.n << " % " << c.d;
  }
}

// Over many operands of every width: n == q * d + r with r below d (the
// multiplication is the processor's, not the division's).
TEST(Int64Division, QuotientTimesDivisorPlusRemainderGivesTheDividend) {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    uint64_t n = next() >> (next() & 63);
    uint64_t d = next() >> (next() & 63);
    if (d == 0) continue;
    uint64_t q = Opaque(n) / Opaque(d), r = Opaque(n) % Opaque(d);
    ASSERT_LT(r, d) << std::hex << n << " / " << d;
    ASSERT_EQ(q * d + r, n) << std::hex << n << " / " << d;
    int64_t sn = int64_t(n) * ((i & 1) ? -1 : 1), sd = int64_t(d) * ((i & 2) ? -1 : 1);
    if (sd == 0 || (sn == INT64_MIN && sd == -1)) continue;
    int64_t sq = Opaque(sn) / Opaque(sd), sr = Opaque(sn) % Opaque(sd);
    ASSERT_EQ(sq * sd + sr, sn) << sn << " / " << sd;
    ASSERT_TRUE(sr == 0 || (sr < 0) == (sn < 0)) << sn << " % " << sd;
    ASSERT_LT(sr < 0 ? -uint64_t(sr) : uint64_t(sr), sd < 0 ? -uint64_t(sd) : uint64_t(sd));
  }
}

}  // namespace
