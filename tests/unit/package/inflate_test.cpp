// Whole blocks through the 16 KiB pieces: streams whose input and output
// pieces run out together, as stored blocks and highly compressible text do.
#include "package/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/package_format.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Compress(const Bytes& in, int level) {
  uLongf n = compressBound(uLong(in.size()));
  Bytes out(n);
  EXPECT_EQ(Z_OK, compress2(out.data(), &n, in.data(), uLong(in.size()), level));
  out.resize(n);
  return out;
}

// Bytes with no pattern zlib could use.
Bytes Noise(size_t n) {
  Bytes b(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    b[i] = uint8_t(x >> 16);
  }
  return b;
}

// Lines of text that differ only in their numbers: a few bytes of stream
// give many pieces of output.
Bytes Text(size_t n) {
  Bytes b;
  b.reserve(n + 64);
  char line[64];
  for (unsigned i = 0; b.size() < n; i++) {
    int k = snprintf(line, sizeof line, "Line %u of the product's read-me text.\r\n", i % 100);
    b.insert(b.end(), line, line + k);
  }
  b.resize(n);
  return b;
}

// Raw deflate (no zlib header) at the best level: ended on a byte boundary
// by Z_SYNC_FLUSH so that more blocks may follow, or final by Z_FINISH.
Bytes RawDeflate(const uint8_t* data, size_t size, int flush) {
  z_stream z = {};
  EXPECT_EQ(Z_OK, deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
  Bytes out(deflateBound(&z, uLong(size)) + 64);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(flush == Z_FINISH ? Z_STREAM_END : Z_OK, deflate(&z, flush));
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Several MiB of compressed text, then a stored block running across the end
// of the first input piece, placed so that the piece gives a whole number of
// output pieces: the piece runs out just as the output piece fills, and the
// next input piece begins with the next block. `whole` is what it holds.
Bytes TextEndingWithAPiece(Bytes& whole) {
  const size_t base = 2 << 20, stored = 20000, tail = 2 << 20;
  whole = Text(base + 16384 + stored + tail);
  // The input of the first piece: 2 header bytes, the compressed text, the
  // stored block's 5 header bytes and its first bytes. Its output is the text
  // and those first bytes, so the text must be 7 bytes more than its
  // compressed form past a multiple of the piece; the compressed size
  // settles after a step or two.
  size_t length = base;
  Bytes head;
  for (int step = 0; step < 10; step++) {
    head = RawDeflate(whole.data(), length, Z_SYNC_FLUSH);
    if (length == base + head.size() + 7) break;
    length = base + head.size() + 7;
  }
  EXPECT_EQ(length, base + head.size() + 7) << "the compressed size did not settle";
  EXPECT_LT(head.size() + 7, size_t(kInflatePiece));
  Bytes stream = {0x78, 0xDA};
  stream.insert(stream.end(), head.begin(), head.end());
  const uint8_t storedHeader[] = {0x00, uint8_t(stored), uint8_t(stored >> 8), uint8_t(~stored),
                                  uint8_t(~stored >> 8)};
  stream.insert(stream.end(), storedHeader, storedHeader + 5);
  stream.insert(stream.end(), whole.begin() + long(length), whole.begin() + long(length + stored));
  Bytes last = RawDeflate(whole.data() + length + stored, whole.size() - length - stored, Z_FINISH);
  stream.insert(stream.end(), last.begin(), last.end());
  uLong adler = adler32(adler32(0, nullptr, 0), whole.data(), uInt(whole.size()));
  for (int i = 3; i >= 0; i--) stream.push_back(uint8_t(adler >> (8 * i)));
  return stream;
}

bool Same(const String& out, const Bytes& expected) {
  return size_t(out.Length()) == expected.size() &&
         (expected.empty() || memcmp(out.Data(), expected.data(), expected.size()) == 0);
}

TEST(Inflate, WholeStreamWhateverItsPiecesLineUpWith) {
  const struct {
    const char* what;
    Bytes data;
    int level;
  } cases[] = {
      {"stored, 100 KiB", Noise(100 * 1024), 0},
      {"stored, 3 pieces and a bit", Noise(3 * kInflatePiece + 5), 0},
      {"text, 16 MiB, default level", Text(16 << 20), Z_DEFAULT_COMPRESSION},
      {"text, 5 MiB, best", Text(5 << 20), 9},
      {"text, 3 MiB, fastest", Text(3 << 20), 1},
  };
  for (const auto& c : cases) {
    Bytes packed = Compress(c.data, c.level);
    String out;
    ASSERT_TRUE(InflatePackageData(packed.data(), packed.size(), out)) << c.what;
    EXPECT_EQ(int64_t(c.data.size()), int64_t(out.Length())) << c.what;
    EXPECT_TRUE(Same(out, c.data)) << c.what;
  }
  Bytes whole;
  Bytes packed = TextEndingWithAPiece(whole);
  String out;
  ASSERT_TRUE(InflatePackageData(packed.data(), packed.size(), out));
  EXPECT_EQ(int64_t(whole.size()), int64_t(out.Length())) << "text ending with an input piece";
  EXPECT_TRUE(Same(out, whole));
}

// A cut stream still ends without an error and gives what its bytes hold,
// a beginning of the whole, wherever the cut falls against the pieces; the
// block's checksum is what refuses it.
TEST(Inflate, CutStreamGivesABeginningOfTheWhole) {
  struct Case {
    const char* what;
    Bytes data, packed;
  };
  std::vector<Case> cases(3);
  cases[0] = {"stored", Noise(100 * 1024), {}};
  cases[0].packed = Compress(cases[0].data, 0);
  cases[1] = {"text", Text(4 << 20), {}};
  cases[1].packed = Compress(cases[1].data, 9);
  cases[2].what = "text ending with an input piece";
  cases[2].packed = TextEndingWithAPiece(cases[2].data);
  for (const Case& c : cases) {
    const size_t cuts[] = {size_t(kInflatePiece), size_t(2 * kInflatePiece + 1), c.packed.size() / 2,
                           c.packed.size() - 16};
    for (size_t cut : cuts) {
      if (cut >= c.packed.size()) continue;
      String out;
      ASSERT_TRUE(InflatePackageData(c.packed.data(), cut, out)) << c.what << " cut at " << cut;
      EXPECT_LT(int64_t(out.Length()), int64_t(c.data.size())) << c.what << " cut at " << cut;
      EXPECT_EQ(0, memcmp(out.Data(), c.data.data(), size_t(out.Length()))) << c.what << " cut at " << cut;
      if (c.what[0] == 's') {
        // Stored bytes come out as they went in: all but the headers.
        EXPECT_GT(int64_t(out.Length()), int64_t(cut) - 64) << c.what << " cut at " << cut;
      }
    }
  }
  // Cut where its first piece ends: all that piece holds, whole output pieces.
  String out;
  ASSERT_TRUE(InflatePackageData(cases[2].packed.data(), size_t(kInflatePiece), out));
  EXPECT_EQ(0, out.Length() % kInflatePiece);
  EXPECT_GT(out.Length(), 2 << 20);
}

}  // namespace
