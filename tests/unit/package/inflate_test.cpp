// The package layer's inflater against zlib: the same bytes from every valid
// stream, and from damaged or cut ones the same beginning that zlib gives
// before it stops. Streams whose 16 KiB pieces of input and output run out
// together once tripped a decoder fed in pieces; they stay as cases.
#include "package/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A decoder fed and drained in pieces of this size sees them run out here.
const int kInflatePiece = 16384;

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

// One buffer for stream after stream, as the archive walk keeps it: each
// gives exactly its own bytes, whether it is shorter than the buffer (which
// keeps its length) or longer (which grows it), cut, or not zlib at all.
TEST(Inflate, IntoAReusedBufferEachStreamGivesItsOwnBytes) {
  Bytes long1 = Text(1 << 20), noise = Noise(3000), long2 = Text(3 << 20);
  Bytes cut = Compress(long1, 9);
  cut.resize(cut.size() / 2);
  String expectedCut;
  ASSERT_TRUE(InflatePackageData(cut.data(), cut.size(), expectedCut));
  ASSERT_GT(expectedCut.Length(), 0);
  const struct {
    const char* what;
    Bytes stream;
    Bytes expected;
  } streams[] = {
      {"text, 1 MiB", Compress(long1, 6), long1},
      {"noise, shorter", Compress(noise, 0), noise},
      {"text, cut", cut, Bytes(expectedCut.Data(), expectedCut.Data() + expectedCut.Length())},
      {"not zlib", Bytes{1, 2, 3}, Bytes()},
      {"text, 3 MiB, longer", Compress(long2, 1), long2},
      {"noise again", Compress(noise, 9), noise},
  };
  String buffer;
  int32_t longest = 0;
  for (const auto& c : streams) {
    int32_t produced = -1;
    ASSERT_TRUE(InflatePackageDataInto(c.stream.data(), c.stream.size(), buffer, produced)) << c.what;
    ASSERT_EQ(int64_t(c.expected.size()), int64_t(produced)) << c.what;
    EXPECT_TRUE(c.expected.empty() || memcmp(buffer.Data(), c.expected.data(), c.expected.size()) == 0) << c.what;
    EXPECT_GE(buffer.Length(), longest) << c.what;
    longest = buffer.Length();
  }
  // A limit below what the stream holds fails, as for a buffer of its own.
  int32_t produced = -1;
  Bytes packed = Compress(long1, 6);
  EXPECT_FALSE(InflatePackageDataInto(packed.data(), packed.size(), buffer, produced, 1000));
  String out;
  EXPECT_FALSE(InflatePackageData(packed.data(), packed.size(), out, 1000));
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

// What zlib makes of `packed`, fed 7 bytes and drained 13 bytes at a time:
// everything up to the stream's end, or up to the point where it stops.
Bytes ZlibInflate(const Bytes& packed) {
  z_stream z = {};
  EXPECT_EQ(Z_OK, inflateInit(&z));
  Bytes out;
  uint8_t piece[13];
  size_t fed = 0;
  for (;;) {
    size_t n = packed.size() - fed < 7 ? packed.size() - fed : 7;
    z.next_in = const_cast<Bytef*>(packed.data() + fed);
    z.avail_in = uInt(n);
    int rc;
    do {
      z.next_out = piece;
      z.avail_out = sizeof piece;
      rc = inflate(&z, Z_NO_FLUSH);
      out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
    } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    fed += n - z.avail_in;
    // Anything but "more, please" ends it: the stream's end or damage.
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || fed == packed.size()) break;
  }
  inflateEnd(&z);
  return out;
}

Bytes Deflate(const Bytes& in, int level, int strategy, int windowBits = 15) {
  z_stream z = {};
  EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy));
  Bytes out(deflateBound(&z, uLong(in.size())) + 64);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Bits as deflate packs them: values first bit lowest, Huffman codes first
// bit highest.
struct BitWriter {
  Bytes bytes = {0x78, 0x01};
  int used = 8;
  void Put(uint32_t value, int n) {
    for (int i = 0; i < n; i++) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      bytes.back() |= uint8_t(((value >> i) & 1) << used++);
    }
  }
  void Code(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; i--) Put(code >> i, 1);
  }
  // The fixed code of a literal/length symbol.
  void Fixed(int symbol) {
    if (symbol < 144) Code(0x30 + symbol, 8);
    else if (symbol < 256) Code(0x190 + symbol - 144, 9);
    else if (symbol < 280) Code(symbol - 256, 7);
    else Code(0xC0 + symbol - 280, 8);
  }
  void Stored(const Bytes& data, bool last) {
    Put(last ? 1 : 0, 3);
    used = 8;
    uint16_t n = uint16_t(data.size());
    for (uint8_t b : {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)}) bytes.push_back(b);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
};

void ExpectAsZlib(const Bytes& packed, const std::string& what) {
  Bytes expected = ZlibInflate(packed);
  String out;
  ASSERT_TRUE(InflatePackageData(packed.data(), packed.size(), out)) << what;
  EXPECT_EQ(int64_t(expected.size()), int64_t(out.Length())) << what;
  EXPECT_TRUE(Same(out, expected)) << what;
}

// Payloads that give stored, fixed and dynamic blocks, long matches and
// literal runs, at every level and with each of zlib's strategies.
TEST(Inflate, AsZlibAtEveryLevelAndStrategy) {
  Bytes runs;
  for (int i = 0; i < 40000; i++) runs.push_back(uint8_t(i / 700 % 3 == 0 ? 'a' : i % 251));
  Bytes mixed = Text(300000);
  Bytes noise = Noise(70000);
  mixed.insert(mixed.begin() + 1000, noise.begin(), noise.end());
  const struct {
    const char* what;
    Bytes data;
  } payloads[] = {{"empty", {}},          {"one byte", {42}},      {"short text", Text(200)},
                  {"text", Text(200000)}, {"noise", Noise(70000)}, {"runs", runs},
                  {"mixed", mixed}};
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (const auto& p : payloads) {
    for (int level = 0; level <= 9; level++) {
      for (int strategy : strategies) {
        Bytes packed = Deflate(p.data, level, strategy);
        std::string what = std::string(p.what) + ", level " + std::to_string(level) + ", strategy " +
                           std::to_string(strategy);
        String out;
        ASSERT_TRUE(InflatePackageData(packed.data(), packed.size(), out)) << what;
        EXPECT_TRUE(Same(out, p.data)) << what;
      }
    }
    // A smaller window in the head changes nothing.
    ExpectAsZlib(Deflate(p.data, 9, Z_DEFAULT_STRATEGY, 9), std::string(p.what) + ", 512-byte window");
  }
}

// Damage anywhere: flipped bits, overwritten bytes, cuts. Both stop at the
// same symbol.
TEST(Inflate, DamagedStreamsGiveWhatZlibGives) {
  const Bytes sources[] = {Text(20000), Noise(3000), Deflate(Text(5000), 9, Z_FIXED)};
  uint32_t x = 7;
  auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 8; };
  int n = 0;
  for (const Bytes& source : sources) {
    for (int level : {0, 1, 6, 9}) {
      Bytes packed = Deflate(source, level, level == 1 ? Z_FIXED : Z_DEFAULT_STRATEGY);
      for (int k = 0; k < 150; k++) {
        Bytes damaged = packed;
        size_t at = 2 + next() % (damaged.size() - 2);
        switch (k % 3) {
          case 0: damaged[at] ^= uint8_t(1 << (next() % 8)); break;
          case 1: damaged[at] = uint8_t(next()); break;
          case 2: damaged.resize(at); break;
        }
        ExpectAsZlib(damaged, "damage " + std::to_string(n++));
      }
    }
  }
}

// Streams no zlib deflater writes: the longest match at the farthest
// distance, references before the output's start, codes a fixed block must
// not use, broken block heads.
TEST(Inflate, HandMadeStreamsAtTheEdges) {
  Bytes window = Noise(32768);
  Bytes farthest = window;
  farthest.insert(farthest.end(), window.begin(), window.begin() + 258);
  farthest.insert(farthest.end(), window.begin() + 258, window.begin() + 261);
  BitWriter edge;
  edge.Stored(window, false);
  edge.Put(3, 3);  // final, fixed
  edge.Fixed(285);  // length 258
  edge.Code(29, 5);
  edge.Put(8191, 13);  // distance 32768
  edge.Fixed(257);  // length 3
  edge.Code(29, 5);
  edge.Put(8191, 13);  // distance 32768 again
  edge.Fixed(256);
  ExpectAsZlib(edge.bytes, "farthest distance");
  String out;
  ASSERT_TRUE(InflatePackageData(edge.bytes.data(), edge.bytes.size(), out));
  EXPECT_TRUE(Same(out, farthest));

  // A fixed block of two literals and a match, after the bytes `before`.
  auto fixedWithDistance = [](int code, int extraBits, uint32_t extra, const Bytes& before = {}) {
    BitWriter w;
    if (!before.empty()) w.Stored(before, false);
    w.Put(3, 3);
    w.Fixed('a');
    w.Fixed('b');
    w.Fixed(258);  // length 4
    w.Code(uint32_t(code), 5);
    w.Put(extra, extraBits);
    w.Fixed('c');
    w.Fixed(256);
    return w.bytes;
  };
  ExpectAsZlib(fixedWithDistance(1, 0, 0), "distance 2, overlapping");
  ExpectAsZlib(fixedWithDistance(2, 0, 0), "distance 3: one before the start");
  // Codes 30 and 31 would stand for distances past 32 KiB, which the
  // output before them holds.
  Bytes more = Noise(40000);
  ExpectAsZlib(fixedWithDistance(29, 13, 8191, more), "distance 32768 after 40000 bytes");
  ExpectAsZlib(fixedWithDistance(30, 0, 0, more), "distance code 30");
  ExpectAsZlib(fixedWithDistance(31, 0, 0, more), "distance code 31");
  for (int symbol : {286, 287}) {
    BitWriter w;
    w.Put(3, 3);
    w.Fixed('a');
    w.Fixed(symbol);
    w.Fixed(256);
    ExpectAsZlib(w.bytes, "length symbol " + std::to_string(symbol));
  }
  BitWriter reserved;
  reserved.Fixed('a');
  reserved.Put(7, 3);  // block type 3
  ExpectAsZlib(reserved.bytes, "reserved block type");
  BitWriter stored;
  stored.Stored(Text(100), true);
  stored.bytes[5] ^= 1;  // NLEN no longer LEN's complement
  ExpectAsZlib(stored.bytes, "stored lengths that disagree");
  // Dynamic heads: too many symbols, a code-length code that is not
  // complete, a repeat with nothing before it, no end-of-block code.
  auto dynamicHead = [](uint32_t hlit, uint32_t hdist, std::initializer_list<uint32_t> lengthCodes,
                        uint32_t fill = 0) {
    BitWriter w;
    w.Put(5, 3);
    w.Put(hlit, 5);
    w.Put(hdist, 5);
    w.Put(uint32_t(lengthCodes.size() - 4), 4);
    for (uint32_t l : lengthCodes) w.Put(l, 3);
    for (int i = 0; i < 80; i++) w.Put(fill, 8);
    return w.bytes;
  };
  ExpectAsZlib(dynamicHead(30, 0, {1, 1, 1, 1}), "287 literal/length codes");
  ExpectAsZlib(dynamicHead(0, 30, {1, 1, 1, 1}), "31 distance codes");
  ExpectAsZlib(dynamicHead(0, 0, {0, 0, 0, 1}), "an incomplete code-length code");
  ExpectAsZlib(dynamicHead(0, 0, {1, 0, 0, 1}, 0xFF), "a repeat first");
  ExpectAsZlib(dynamicHead(0, 0, {0, 1, 0, 1}), "no lengths at all");
  // Bytes after the stream's end are not read.
  Bytes trailing = Deflate(Text(1000), 6, Z_DEFAULT_STRATEGY);
  trailing.insert(trailing.end(), {1, 2, 3});
  ExpectAsZlib(trailing, "bytes after the end");
  // Heads that are not zlib's: another method, a window over 32 KiB, a
  // preset dictionary, a bad check.
  for (Bytes head : {Bytes{0x79, 0x18}, Bytes{0x88, 0x1C}, Bytes{0x78, 0xBB}, Bytes{0x78, 0x9D}}) {
    head.insert(head.end(), {0x03, 0x00});
    ExpectAsZlib(head, "head " + std::to_string(head[0]) + " " + std::to_string(head[1]));
  }
}

}  // namespace
