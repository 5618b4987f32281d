/*
 * Digs the file version out of an executable's bytes. PeFileVersion follows the resource tree down
 * three levels to the version data, then walks its nested blocks with ReadBlock, where the end of
 * each block bounds its children. A non-empty FileVersion text wins, the four binary numbers stand
 * in for it, and a broken structure on the way to the root block gives nothing. ReadPeFileVersion
 * only loads the file for it.
 */
#include "pe_version.h"

#include <cstdio>
#include <fstream>

#include "pe_image.h"
#include "text_encoding.h"

namespace {

struct Block {
  std::u16string key;
  size_t value = 0, valueBytes = 0, children = 0, end = 0;
};

// One node of the version resource; all offsets are into `d`, bounded by `limit`.
bool ReadBlock(const Bytes& d, size_t at, size_t limit, bool textValue, Block& b) {
  if (at + 6 > limit) return false;
  uint16_t length = LoadU16(&d[at]);
  uint16_t valueLength = LoadU16(&d[at + 2]);
  uint16_t type = LoadU16(&d[at + 4]);
  // A length below the 6 header bytes is refused, so each block that is read moves the callers'
  // loops forward.
  if (length < 6 || at + length > limit) return false;
  b.end = at + length;
  size_t p = at + 6;
  b.key.clear();
  while (p + 2 <= b.end && LoadU16(&d[p]) != 0) {
    b.key += char16_t(LoadU16(&d[p]));
    p += 2;
  }
  p += 2;
  p = (p + 3) & ~size_t(3);
  b.value = p;
  // Text values count their length in characters.
  b.valueBytes = (textValue || type == 1) ? size_t(valueLength) * 2 : valueLength;
  // A value that claims to reach past its block is cut at the block's end.
  if (b.value + b.valueBytes > b.end) b.valueBytes = b.end > b.value ? b.end - b.value : 0;
  b.children = (b.value + b.valueBytes + 3) & ~size_t(3);
  return true;
}

std::string Normalise(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == ',') out += '.';
    else if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> PeFileVersion(const Bytes& f) {
  std::string error;
  std::optional<PeLayout> pe = ParsePe(f, &error);
  if (!pe) return std::nullopt;
  auto dir = pe->Directory(f, 2);
  if (!dir.first) return std::nullopt;
  std::optional<size_t> base = pe->OffsetOfRva(dir.first);
  if (!base) return std::nullopt;
  // Type RT_VERSION (16), then the first name, then the first language.
  size_t node = *base;
  for (int level = 0; level < 3; ++level) {
    if (node + 16 > f.size()) return std::nullopt;
    // Named entries and numbered entries lie one after the other, 8 bytes each, behind a 16-byte
    // directory header.
    size_t count = size_t(LoadU16(&f[node + 12])) + LoadU16(&f[node + 14]);
    size_t pick = SIZE_MAX;
    for (size_t i = 0; i < count; ++i) {
      size_t e = node + 16 + i * 8;
      if (e + 8 > f.size()) return std::nullopt;
      uint32_t id = LoadU32(&f[e]);
      if (level > 0 || id == 16) {
        pick = e;
        break;
      }
    }
    if (pick == SIZE_MAX) return std::nullopt;
    uint32_t off = LoadU32(&f[pick + 4]);
    // The high bit marks a further directory. It must be set on the first two levels and clear on
    // the third, which leads to the data.
    bool sub = off & 0x80000000u;
    if ((level < 2) != sub) return std::nullopt;
    node = *base + (off & 0x7FFFFFFFu);
  }
  if (node + 16 > f.size()) return std::nullopt;
  // The leaf holds an RVA, while the offsets inside the tree count from the start of the resource
  // directory.
  std::optional<size_t> data = pe->OffsetOfRva(LoadU32(&f[node]));
  uint32_t size = LoadU32(&f[node + 4]);
  if (!data || *data + size > f.size()) return std::nullopt;
  size_t limit = *data + size;

  Block root;
  if (!ReadBlock(f, *data, limit, false, root) || root.key != u"VS_VERSION_INFO") return std::nullopt;
  std::optional<std::string> fixed;
  if (root.valueBytes >= 52 && LoadU32(&f[root.value]) == 0xFEEF04BDu) {
    uint32_t ms = LoadU32(&f[root.value + 8]), ls = LoadU32(&f[root.value + 12]);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    fixed = buf;
  }
  // The engine compares with the FileVersion text; prefer it.
  for (size_t p = root.children; p < root.end;) {
    Block info;
    if (!ReadBlock(f, p, root.end, false, info)) break;
    if (info.key == u"StringFileInfo") {
      for (size_t q = info.children; q < info.end;) {
        Block table;
        if (!ReadBlock(f, q, info.end, false, table)) break;
        for (size_t r = table.children; r < table.end;) {
          Block s;
          if (!ReadBlock(f, r, table.end, true, s)) break;
          if (s.key == u"FileVersion" && s.valueBytes >= 2) {
            std::u16string v;
            for (size_t k = 0; k + 1 < s.valueBytes; k += 2) v += char16_t(LoadU16(&f[s.value + k]));
            std::string text = Normalise(Utf16ToUtf8(v.data(), v.size()));
            // An empty text does not end the search; another language table may hold a usable one.
            if (!text.empty()) return text;
          }
          // Sibling blocks start on 4-byte boundaries.
          r = (s.end + 3) & ~size_t(3);
        }
        q = (table.end + 3) & ~size_t(3);
      }
    }
    p = (info.end + 3) & ~size_t(3);
  }
  return fixed;
}

std::optional<std::string> ReadPeFileVersion(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes b((std::istreambuf_iterator<char>(in)), {});
  return PeFileVersion(b);
}
