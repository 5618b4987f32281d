#include "package/inflate.h"

#include <cstring>

#include "core/memory.h"

// The whole stream and everything produced from it are in memory, so the
// decoder writes straight into the growing output and a back-reference reads
// the output itself: no window, no second copy. Symbols come from two-level
// lookup tables over a bit buffer of the machine's word, refilled a word at a
// time while the input has room for it.
//
// Damaged or cut input stops the decoding where the damage begins and keeps
// every symbol decoded before it, as a streaming decoder fed the same bytes
// would; the block's checksum is what refuses such a block. The Adler-32 at
// the stream's end is not checked for that reason: it could not change the
// result.

namespace {

void* TryAllocateBlock(size_t size) { return TryAllocate(nullptr, size); }

InflateMemory gMemory = {TryAllocateBlock, Release};

typedef size_t BitBuffer;
const unsigned kWordBits = sizeof(BitBuffer) * 8;

inline BitBuffer LowBits(unsigned n) { return (BitBuffer(1) << n) - 1; }

// A table entry: the value in bits 16-31, what it is in bits 12-15, the
// number of extra bits (or of a subtable's index bits) in bits 8-11, and the
// bits the code takes from the input in bits 0-7.
enum : uint32_t {
  kLiteral = 0,          // value: the byte (or the code length, for the code-length code)
  kBase = 0x1000,        // value: the base of a length or a distance
  kLink = 0x2000,        // value: where the subtable starts
  kEndOfBlock = 0x4000,
  kInvalid = 0x8000,
  kKindMask = 0xF000,
};

enum Alphabet { kLitLenCodes, kDistanceCodes, kLengthCodes };

const int kLitLenRoot = 11;
const int kDistanceRoot = 8;
const int kLengthRoot = 7;  // code-length codes are at most 7 bits: no subtables
// The most entries a two-level table can need over all complete codes of 288
// and of 32 symbols up to 15 bits with these roots (counted by exhausting the
// codes, as zlib's enough.c does). The builder also checks them.
const int kLitLenEntries = 2342;
const int kDistanceEntries = 402;

struct Tables {
  uint32_t litlen[kLitLenEntries];
  uint32_t distance[kDistanceEntries];
  uint32_t lengthCode[1 << kLengthRoot];
  uint8_t lengths[288 + 32];
};

uint32_t SymbolEntry(Alphabet alphabet, unsigned symbol) {
  if (alphabet == kLengthCodes) return symbol << 16;
  if (alphabet == kDistanceCodes) {
    if (symbol >= 30) return kInvalid;
    if (symbol < 4) return (symbol + 1) << 16 | kBase;
    unsigned extra = symbol / 2 - 1;
    return (((2 + (symbol & 1)) << extra) + 1) << 16 | kBase | extra << 8;
  }
  if (symbol < 256) return symbol << 16;
  if (symbol == 256) return kEndOfBlock;
  unsigned s = symbol - 257;
  if (s >= 29) return kInvalid;
  if (s < 8) return (s + 3) << 16 | kBase;
  if (s == 28) return 258u << 16 | kBase;
  unsigned extra = s / 4 - 1;
  return (((4 + (s & 3)) << extra) + 3) << 16 | kBase | extra << 8;
}

// Fills `table` (`capacity` entries, `root` bits first) for the canonical
// code of `lengths`. False for lengths that no prefix code has: too many
// short codes, or codes left unused, which only a single one-bit code may
// leave (a block that holds only its end, or uses one distance). Without any
// code at all the table is valid and every entry invalid.
bool BuildTable(uint32_t* table, int capacity, int root, const uint8_t* lengths, int count, Alphabet alphabet) {
  int perLength[16] = {};
  for (int i = 0; i < count; i++) perLength[lengths[i]]++;
  perLength[0] = 0;
  int unused = 1;
  int longest = 0;
  for (int len = 1; len <= 15; len++) {
    unused = unused * 2 - perLength[len];
    if (unused < 0) return false;
    if (perLength[len]) longest = len;
  }
  if (unused > 0) {
    if (longest > 1 || alphabet == kLengthCodes) return false;
    for (int i = 0; i < 1 << root; i++) table[i] = kInvalid;
  }
  // Symbols by code length, then by value: the order of the canonical codes.
  uint16_t sorted[288];
  int offset[16];
  offset[1] = 0;
  for (int len = 1; len < 15; len++) offset[len + 1] = offset[len] + perLength[len];
  for (int i = 0; i < count; i++)
    if (lengths[i]) sorted[offset[lengths[i]]++] = uint16_t(i);

  unsigned code = 0;  // the next code, first bit highest
  int next = 1 << root;
  unsigned subPrefix = ~0u;
  int subStart = 0, subBits = 0;
  int placed = 0;
  for (int len = 1; len <= longest; len++, code <<= 1) {
    for (int k = perLength[len]; k > 0; k--, code++) {
      // The input gives a code's first bit lowest: index by the reversed code.
      unsigned reversed = 0;
      for (int b = 0; b < len; b++) reversed |= ((code >> b) & 1u) << (len - 1 - b);
      uint32_t entry = SymbolEntry(alphabet, sorted[placed++]);
      if (len <= root) {
        for (int i = int(reversed); i < 1 << root; i += 1 << len) table[i] = entry | uint32_t(len);
        continue;
      }
      unsigned prefix = reversed & ((1u << root) - 1);
      if (prefix != subPrefix) {
        // A new subtable, as wide as the longest code that shares the
        // prefix: the codes that follow fill it, shortest first.
        subBits = len - root;
        int room = 1 << subBits;
        int waiting = k;  // codes of this length still to place, this one too
        for (int l = len;; waiting = perLength[++l]) {
          room -= waiting;
          if (room <= 0 || l == longest) break;
          subBits++;
          room <<= 1;
        }
        if (next + (1 << subBits) > capacity) return false;
        table[prefix] = uint32_t(next) << 16 | kLink | uint32_t(subBits) << 8 | uint32_t(root);
        subPrefix = prefix;
        subStart = next;
        next += 1 << subBits;
      }
      for (int i = int(reversed >> root); i < 1 << subBits; i += 1 << (len - root))
        table[subStart + i] = entry | uint32_t(len - root);
    }
  }
  return true;
}

}  // namespace

namespace {

// The output: a buffer that doubles, up to the limit, when it runs short.
struct Output {
  String& buffer;
  int32_t limit;
  uint8_t* start;
  uint8_t* at;
  uint8_t* end;

  // False when the buffer is at the limit already.
  bool Grow() {
    int64_t size = int64_t(buffer.Length()) * 2;
    if (size > limit) size = limit;
    if (size <= buffer.Length()) return false;
    int32_t used = int32_t(at - start);
    buffer.SetLengthUncleared(int32_t(size));
    start = reinterpret_cast<uint8_t*>(buffer.Data());
    at = start + used;
    end = start + size;
    return true;
  }
};

// The input's bits, first bit lowest. Past the input's end the buffer is
// filled with zero bits that `padding` counts: they lie above the real ones,
// so a code that took any of them was cut off (count < padding).
struct BitReader {
  const uint8_t* at;
  const uint8_t* end;
  BitBuffer bits;
  unsigned count;
  unsigned padding;
};

// Whole words while the input has them (`roomy`: at least kInputMargin
// bytes), else byte by byte; afterwards at least kWordBits - 8 bits.
const int kInputMargin = 3 * int(sizeof(BitBuffer));
inline void Refill(bool roomy, const uint8_t*& at, const uint8_t* end, BitBuffer& bits, unsigned& count,
                   unsigned& padding) {
  if (roomy) {
    BitBuffer word;
    memcpy(&word, at, sizeof word);  // both machines are little-endian
    bits |= word << count;
    at += (kWordBits - 1 - count) >> 3;
    count |= kWordBits - 8;
    return;
  }
  for (; count <= kWordBits - 8; count += 8) {
    if (at < end)
      bits |= BitBuffer(*at++) << count;
    else
      padding += 8;
  }
}

// For the block headers: the next `n` (at most 16) bits.
unsigned Take(BitReader& r, unsigned n) {
  if (r.count < n) Refill(false, r.at, r.end, r.bits, r.count, r.padding);
  unsigned value = unsigned(r.bits & LowBits(n));
  r.bits >>= n;
  r.count -= n;
  return value;
}

inline bool Cut(const BitReader& r) { return r.count < r.padding; }

enum Result { kBlockDone, kStopped, kFull };

// A length of 258 and a copy's last word past it.
const int kOutputMargin = 258 + 8;

// The symbols of one block up to its end.
Result DecodeSymbols(BitReader& r, Output& o, const uint32_t* litlen, const uint32_t* distance) {
  const uint8_t* at = r.at;
  const uint8_t* const end = r.end;
  BitBuffer bits = r.bits;
  unsigned count = r.count;
  unsigned padding = r.padding;
  uint8_t* start = o.start;
  uint8_t* out = o.at;
  uint8_t* outEnd = o.end;
  Result result = kStopped;
  for (;;) {
    if (outEnd - out < kOutputMargin) {
      o.at = out;
      o.Grow();
      start = o.start;
      out = o.at;
      outEnd = o.end;
    }
    bool roomy = end - at >= kInputMargin;
    Refill(roomy, at, end, bits, count, padding);
    uint32_t e = litlen[bits & LowBits(kLitLenRoot)];
    if (e & kLink) {
      bits >>= kLitLenRoot;
      count -= kLitLenRoot;
      e = litlen[(e >> 16) + (bits & LowBits((e >> 8) & 15))];
    }
    bits >>= e & 0xFF;
    count -= e & 0xFF;
    if ((e & kKindMask) == kLiteral) {
      if (count < padding) break;
      if (out == outEnd) {
        result = kFull;
        break;
      }
      *out++ = uint8_t(e >> 16);
      continue;
    }
    if (!(e & kBase)) {
      if ((e & kEndOfBlock) && count >= padding) result = kBlockDone;
      break;
    }
    unsigned extra = (e >> 8) & 15;
    unsigned length = (e >> 16) + unsigned(bits & LowBits(extra));
    bits >>= extra;
    count -= extra;
    if (count < 15) Refill(roomy, at, end, bits, count, padding);
    e = distance[bits & LowBits(kDistanceRoot)];
    if (e & kLink) {
      bits >>= kDistanceRoot;
      count -= kDistanceRoot;
      e = distance[(e >> 16) + (bits & LowBits((e >> 8) & 15))];
    }
    bits >>= e & 0xFF;
    count -= e & 0xFF;
    if (!(e & kBase)) break;
    extra = (e >> 8) & 15;
    if (count < extra) Refill(roomy, at, end, bits, count, padding);
    size_t back = (e >> 16) + size_t(bits & LowBits(extra));
    bits >>= extra;
    count -= extra;
    // Nothing before the output's start: a reference there is damage.
    if (count < padding || back > size_t(out - start)) break;
    if (size_t(outEnd - out) < length) {
      result = kFull;
      break;
    }
    const uint8_t* from = out - back;
    uint8_t* const stop = out + length;
    if (back >= 8 && outEnd - out >= kOutputMargin) {
      // Eight bytes at a time: the source stays behind what is written.
      do {
        memcpy(out, from, 8);
        out += 8;
        from += 8;
      } while (out < stop);
      out = stop;
    } else {
      do *out++ = *from++;
      while (out < stop);
    }
  }
  r.at = at;
  r.bits = bits;
  r.count = count;
  r.padding = padding;
  o.at = out;
  return result;
}

Result CopyStored(BitReader& r, Output& o) {
  Take(r, r.count & 7);
  if (Cut(r)) return kStopped;
  // The whole bytes still in the bit buffer go back to the input.
  r.at -= (r.count - r.padding) >> 3;
  r.bits = 0;
  r.count = 0;
  r.padding = 0;
  if (r.end - r.at < 4) return kStopped;
  unsigned length = r.at[0] | r.at[1] << 8;
  if (unsigned(r.at[2] | r.at[3] << 8) != (~length & 0xFFFFu)) return kStopped;
  r.at += 4;
  size_t have = size_t(r.end - r.at);
  size_t left = length < have ? length : have;
  while (left > 0) {
    if (o.at == o.end && !o.Grow()) return kFull;
    size_t piece = size_t(o.end - o.at);
    if (piece > left) piece = left;
    memcpy(o.at, r.at, piece);
    o.at += piece;
    r.at += piece;
    left -= piece;
  }
  return length <= have ? kBlockDone : kStopped;
}

void BuildFixedTables(Tables& t) {
  uint8_t* l = t.lengths;
  memset(l, 8, 144);
  memset(l + 144, 9, 112);
  memset(l + 256, 7, 24);
  memset(l + 280, 8, 8);
  BuildTable(t.litlen, kLitLenEntries, kLitLenRoot, l, 288, kLitLenCodes);
  memset(l, 5, 32);
  BuildTable(t.distance, kDistanceEntries, kDistanceRoot, l, 32, kDistanceCodes);
}

bool BuildDynamicTables(BitReader& r, Tables& t) {
  unsigned litlens = Take(r, 5) + 257;
  unsigned distances = Take(r, 5) + 1;
  unsigned lengthCodes = Take(r, 4) + 4;
  if (litlens > 286 || distances > 30) return false;
  static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < lengthCodes; i++) codeLengths[kOrder[i]] = uint8_t(Take(r, 3));
  if (Cut(r) || !BuildTable(t.lengthCode, 1 << kLengthRoot, kLengthRoot, codeLengths, 19, kLengthCodes))
    return false;
  unsigned total = litlens + distances;
  for (unsigned i = 0; i < total;) {
    if (r.count < kLengthRoot) Refill(false, r.at, r.end, r.bits, r.count, r.padding);
    uint32_t e = t.lengthCode[r.bits & LowBits(kLengthRoot)];
    r.bits >>= e & 0xFF;
    r.count -= e & 0xFF;
    unsigned symbol = e >> 16;
    if (symbol < 16) {
      t.lengths[i++] = uint8_t(symbol);
      continue;
    }
    uint8_t value = 0;
    unsigned repeat;
    if (symbol == 16) {
      if (i == 0) return false;
      value = t.lengths[i - 1];
      repeat = 3 + Take(r, 2);
    } else if (symbol == 17) {
      repeat = 3 + Take(r, 3);
    } else {
      repeat = 11 + Take(r, 7);
    }
    if (Cut(r) || repeat > total - i) return false;
    memset(t.lengths + i, value, repeat);
    i += repeat;
  }
  // A block must be able to end.
  if (Cut(r) || t.lengths[256] == 0) return false;
  return BuildTable(t.litlen, kLitLenEntries, kLitLenRoot, t.lengths, int(litlens), kLitLenCodes) &&
         BuildTable(t.distance, kDistanceEntries, kDistanceRoot, t.lengths + litlens, int(distances),
                    kDistanceCodes);
}

// The blocks up to the final one. False when the output would pass its limit.
bool DecodeBlocks(BitReader& r, Output& o, Tables& t) {
  for (;;) {
    unsigned head = Take(r, 3);
    if (Cut(r)) return true;
    Result result = kStopped;
    switch (head >> 1) {
      case 0:
        result = CopyStored(r, o);
        break;
      case 1:
        BuildFixedTables(t);
        result = DecodeSymbols(r, o, t.litlen, t.distance);
        break;
      case 2:
        if (BuildDynamicTables(r, t)) result = DecodeSymbols(r, o, t.litlen, t.distance);
        break;
    }
    if (result == kFull) return false;
    if (result == kStopped || (head & 1)) return true;
  }
}

// A zlib stream's head: deflate with a window of at most 32 KiB, its check,
// and no preset dictionary (which no package has).
bool IsZlibHead(const uint8_t* data, size_t size) {
  return size >= 2 && (data[0] & 0x0F) == 8 && (data[0] >> 4) <= 7 && (data[0] << 8 | data[1]) % 31 == 0 &&
         !(data[1] & 0x20);
}

}  // namespace

InflateMemory SetInflateMemory(InflateMemory memory) {
  InflateMemory old = gMemory;
  gMemory = memory;
  return old;
}

bool InflatePackageDataInto(const uint8_t* data, size_t size, String& buffer, int32_t& produced, int32_t limit) {
  produced = 0;
  Tables* tables = static_cast<Tables*>(gMemory.allocate(sizeof(Tables)));
  if (!tables) return false;
  int64_t reserve = int64_t(size) * 3 + 1024;
  if (reserve > limit) reserve = limit;
  // Only written bytes are ever read back: the reserve needs no clearing.
  if (buffer.Length() < reserve) buffer.SetLengthUncleared(int32_t(reserve));
  uint8_t* start = reinterpret_cast<uint8_t*>(buffer.Data());
  int32_t room = buffer.Length() < limit ? buffer.Length() : limit;
  Output o = {buffer, limit, start, start, start + room};
  bool ok = true;
  if (IsZlibHead(data, size)) {
    BitReader r = {data + 2, data + size, 0, 0, 0};
    ok = DecodeBlocks(r, o, *tables);
  }
  gMemory.release(tables);
  if (!ok) return false;
  produced = int32_t(o.at - o.start);
  return true;
}

bool InflatePackageData(const uint8_t* data, size_t size, String& out, int32_t limit) {
  String buffer;
  int32_t produced;
  if (!InflatePackageDataInto(data, size, buffer, produced, limit)) {
    out.SetLength(0);
    return false;
  }
  buffer.SetLength(produced);
  out = static_cast<String&&>(buffer);
  return true;
}
