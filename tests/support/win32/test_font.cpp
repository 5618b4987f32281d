#include "test_font.h"

#include <windows.h>

#include <vector>

namespace {

void U16(std::string& s, unsigned v) {
  s += char(v >> 8);
  s += char(v);
}
void U32(std::string& s, unsigned long v) {
  U16(s, unsigned(v >> 16));
  U16(s, unsigned(v & 0xFFFF));
}
void Zeros(std::string& s, size_t n) { s.append(n, '\0'); }

std::string Utf16Be(const std::string& ascii) {
  std::string out;
  for (char c : ascii) U16(out, unsigned(static_cast<unsigned char>(c)));
  return out;
}

std::string Head() {
  std::string t;
  U32(t, 0x00010000);  // version
  U32(t, 0x00010000);  // font revision
  U32(t, 0);           // checksum adjustment (nobody checks it)
  U32(t, 0x5F0F3CF5);  // magic
  U16(t, 0x000B);      // flags
  U16(t, 1000);        // units per em
  Zeros(t, 16);        // created, modified
  U16(t, 0), U16(t, 0), U16(t, 500), U16(t, 700);  // bounding box
  U16(t, 0);           // mac style
  U16(t, 8);           // lowest readable size
  U16(t, 2);           // direction hint
  U16(t, 0);           // short offsets in loca
  U16(t, 0);           // glyph data format
  return t;
}

std::string Hhea() {
  std::string t;
  U32(t, 0x00010000);
  U16(t, 800), U16(t, 0x10000 - 200), U16(t, 0);  // ascender, descender, line gap
  U16(t, 500), U16(t, 0), U16(t, 0), U16(t, 500);  // advance max, min bearings, extent
  U16(t, 1), U16(t, 0), U16(t, 0);                 // caret
  Zeros(t, 8);
  U16(t, 0);  // metric data format
  U16(t, 1);  // horizontal metrics
  return t;
}

std::string Maxp() {
  std::string t;
  U32(t, 0x00010000);
  U16(t, 1);  // glyphs
  U16(t, 3), U16(t, 1), U16(t, 0), U16(t, 0);  // points, contours, composite ones
  U16(t, 2);  // zones
  Zeros(t, 16);
  return t;
}

std::string Glyf() {
  std::string t;
  U16(t, 1);  // one contour
  U16(t, 0), U16(t, 0), U16(t, 500), U16(t, 700);
  U16(t, 2);  // its last point
  U16(t, 0);  // no instructions
  t += "\x01\x01\x01";  // on-curve points, 16-bit coordinates
  U16(t, 0), U16(t, 500), U16(t, 0x10000 - 250);  // x deltas
  U16(t, 0), U16(t, 0), U16(t, 700);              // y deltas
  t += '\0';  // to an even length for the short offsets
  return t;
}

std::string Cmap() {
  std::string t;
  U16(t, 0), U16(t, 1);             // version, one subtable
  U16(t, 3), U16(t, 1), U32(t, 12);  // Windows, Unicode BMP
  U16(t, 4), U16(t, 32), U16(t, 0);  // format 4, length, language
  U16(t, 4), U16(t, 4), U16(t, 1), U16(t, 0);  // two segments
  U16(t, 0x41), U16(t, 0xFFFF);      // end codes: "A", then the closing segment
  U16(t, 0);
  U16(t, 0x41), U16(t, 0xFFFF);      // start codes
  U16(t, 0x10000 - 0x41), U16(t, 1);  // deltas: "A" is glyph 0
  U16(t, 0), U16(t, 0);              // range offsets
  return t;
}

std::string Name(const std::string& family) {
  const std::string names[] = {family, "Regular", family, family};
  const unsigned ids[] = {1, 2, 4, 6};
  std::string records, strings;
  for (int i = 0; i < 4; ++i) {
    std::string s = Utf16Be(names[i]);
    U16(records, 3), U16(records, 1), U16(records, 0x409), U16(records, ids[i]);
    U16(records, unsigned(s.size())), U16(records, unsigned(strings.size()));
    strings += s;
  }
  std::string t;
  U16(t, 0), U16(t, 4), U16(t, 6 + 4 * 12);
  return t + records + strings;
}

std::string Os2() {
  std::string t;
  U16(t, 1), U16(t, 500), U16(t, 400), U16(t, 5), U16(t, 0);  // version, width, weight, width class, embedding
  Zeros(t, 20);                       // sub- and superscript, strikeout
  U16(t, 0);                          // family class
  Zeros(t, 10);                       // panose
  U32(t, 1), U32(t, 0), U32(t, 0), U32(t, 0);  // Unicode ranges: Basic Latin
  t += "PSTS";
  U16(t, 0x40), U16(t, 0x41), U16(t, 0x41);   // regular, first and last character
  U16(t, 800), U16(t, 0x10000 - 200), U16(t, 0), U16(t, 800), U16(t, 200);
  U32(t, 1), U32(t, 0);               // code pages: Latin 1
  return t;
}

std::string Post() {
  std::string t;
  U32(t, 0x00030000);
  U32(t, 0);
  U16(t, 0x10000 - 100), U16(t, 50);
  Zeros(t, 20);
  return t;
}

}  // namespace

std::string TinyTrueTypeFont(const std::string& family) {
  std::string hmtx, loca;
  U16(hmtx, 500), U16(hmtx, 0);
  std::string glyf = Glyf();
  U16(loca, 0), U16(loca, unsigned(glyf.size() / 2));
  // In tag order, as the directory wants them.
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"OS/2", Os2()}, {"cmap", Cmap()}, {"glyf", glyf},   {"head", Head()},   {"hhea", Hhea()},
      {"hmtx", hmtx},  {"loca", loca},   {"maxp", Maxp()}, {"name", Name(family)}, {"post", Post()}};
  std::string font;
  U32(font, 0x00010000);
  U16(font, unsigned(tables.size())), U16(font, 128), U16(font, 3), U16(font, unsigned(tables.size() * 16 - 128));
  size_t offset = 12 + tables.size() * 16;
  std::string body;
  for (const auto& table : tables) {
    font += table.first;
    U32(font, 0);
    U32(font, (unsigned long)(offset + body.size()));
    U32(font, (unsigned long)table.second.size());
    body += table.second;
    while (body.size() % 4) body += '\0';
  }
  return font + body;
}

namespace {

int CALLBACK Found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

bool FontFamilyKnown(const std::string& family) {
  LOGFONTA font = {};
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(font.lfFaceName, family.c_str(), LF_FACESIZE);
  HDC dc = GetDC(nullptr);
  bool found = false;
  EnumFontFamiliesExA(dc, &font, Found, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}
