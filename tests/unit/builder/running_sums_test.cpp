// The installer's checksums summed in pieces: the package checksum must be
// the engine's own over the joined bytes, the PE checksum the loader's.
#include <gtest/gtest.h>

#include <random>

#include "bytes.h"
#include "common/checksum.h"
#include "running_sums.h"

namespace {

Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(rng());
  return b;
}

// Cut points that give pieces of every length mod 4, empty ones included.
std::vector<size_t> Cuts(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<size_t> cuts = {0};
  while (cuts.back() < n) cuts.push_back(std::min(n, cuts.back() + rng() % 11));
  return cuts;
}

// Folding the carry after every word, as the loader's own definition does.
uint32_t StepwisePeChecksum(const Bytes& f) {
  uint32_t sum = 0;
  for (size_t i = 0; i < f.size(); i += 2) {
    sum += f[i] | (i + 1 < f.size() ? f[i + 1] << 8 : 0);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return sum + uint32_t(f.size());
}

TEST(RunningSums, PackageSumInPiecesIsTheEnginesChecksum) {
  for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 64u, 1001u, 70003u}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      Bytes data = Noise(n, seed * 7 + uint32_t(n));
      uint32_t want = PackageChecksum(data.data(), data.size());
      std::vector<size_t> cuts = Cuts(n, seed);
      PackageSum sum;
      uint32_t shares = 0;
      for (size_t i = 1; i < cuts.size(); ++i) {
        sum.Add(data.data() + cuts[i - 1], cuts[i] - cuts[i - 1]);
        shares += PackageSumShare(data.data() + cuts[i - 1], cuts[i] - cuts[i - 1], cuts[i - 1], n);
      }
      EXPECT_EQ(sum.Value(), want) << n << " bytes, seed " << seed;
      EXPECT_EQ(kChecksumStart + shares + uint32_t(n), want) << n << " bytes, seed " << seed;
      PackageSum whole;
      whole.Add(data.data(), data.size());
      EXPECT_EQ(whole.Value(), want) << n;
    }
  }
}

TEST(RunningSums, TailBytesCountSigned) {
  // 0xFF as the last byte of a 5-byte run counts -1, not 255 or 255 << 0.
  const Bytes data = {1, 0, 0, 0, 0xFF};
  PackageSum sum;
  sum.Add(data.data(), 4);
  sum.Add(data.data() + 4, 1);
  EXPECT_EQ(sum.Value(), kChecksumStart + 1u - 1u + 5u);
  EXPECT_EQ(kChecksumStart + PackageSumShare(data.data() + 4, 1, 4, 5) + PackageSumShare(data.data(), 4, 0, 5) + 5u,
            sum.Value());
}

TEST(RunningSums, PeSumInPiecesIsTheStepwiseChecksum) {
  for (size_t n : {0u, 1u, 2u, 3u, 9u, 4096u, 100001u}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      Bytes data = Noise(n, seed + uint32_t(n));
      std::vector<size_t> cuts = Cuts(n, seed);
      PeImageSum sum;
      for (size_t i = 1; i < cuts.size(); ++i) sum.Add(data.data() + cuts[i - 1], cuts[i] - cuts[i - 1]);
      EXPECT_EQ(sum.Value(), StepwisePeChecksum(data)) << n << " bytes, seed " << seed;
    }
  }
  // Zeros given by count, and words that sum to 0xFFFF exactly.
  Bytes data = {0x00, 0x80, 0xFF, 0x7F, 0, 0, 0, 0, 0};
  PeImageSum sum;
  sum.Add(data.data(), 4);
  sum.AddZeros(5);
  EXPECT_EQ(sum.Value(), StepwisePeChecksum(data));
  EXPECT_EQ(sum.Value(), 0xFFFFu + 9u);
}

}  // namespace
