// The package layer's inflater against zlib's, over 16 MiB of text-like and
// of random bytes at three levels: megabytes of output a second, best of
// five. zlib writes into a buffer of the right size; ours grows its output
// as it goes, as in the engine. Run by hand; the Windows build's program
// (tests-bin/inflate_speed.exe, under Wine) measures the engine's own code.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "package/inflate.h"

namespace {

typedef std::vector<uint8_t> Bytes;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Bytes Text(size_t n) {
  Bytes b;
  char line[96];
  for (unsigned i = 0; b.size() < n; i++) {
    int k = snprintf(line, sizeof line, "Line %u of the product's read-me, item %u.\r\n", i % 1000,
                     i * 7919u % 100003u);
    b.insert(b.end(), line, line + k);
  }
  b.resize(n);
  return b;
}

Bytes Noise(size_t n) {
  Bytes b(n);
  uint32_t x = 1;
  for (auto& c : b) {
    x = x * 1103515245u + 12345u;
    c = uint8_t(x >> 16);
  }
  return b;
}

}  // namespace

int main() {
  const size_t size = 16 << 20;
  const struct {
    const char* what;
    Bytes data;
  } payloads[] = {{"text", Text(size)}, {"random", Noise(size)}};
  int wrong = 0;
  for (const auto& p : payloads) {
    for (int level : {1, 6, 9}) {
      uLongf n = compressBound(uLong(size));
      Bytes packed(n);
      compress2(packed.data(), &n, p.data.data(), uLong(size), level);
      packed.resize(n);
      double ours = 1e9, theirs = 1e9;
      for (int run = 0; run < 5; run++) {
        double t = Seconds();
        String out;
        bool ok = InflatePackageData(packed.data(), packed.size(), out);
        t = Seconds() - t;
        if (!ok || size_t(out.Length()) != size || memcmp(out.Data(), p.data.data(), size) != 0) wrong++;
        if (t < ours) ours = t;
        Bytes back(size);
        uLongf m = uLongf(size);
        t = Seconds();
        uncompress(back.data(), &m, packed.data(), uLong(packed.size()));
        t = Seconds() - t;
        if (t < theirs) theirs = t;
      }
      printf("%-6s level %d: ours %6.1f MB/s, zlib %6.1f MB/s\n", p.what, level, size / ours / 1e6,
             size / theirs / 1e6);
    }
  }
  if (wrong) printf("%d runs gave wrong bytes\n", wrong);
  return wrong ? 1 : 0;
}
