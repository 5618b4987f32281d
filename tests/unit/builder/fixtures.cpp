/*
 * Builds the tests' inputs: a bare 32-bit PE image put together field by field, and a temporary
 * folder that lives as long as its object. The image starts as zeros, so fields that stay zero are
 * not written, and a version text adds a small resource tree to the last section. The folder's
 * text write passes through its byte write, which makes missing parent folders and replaces an
 * existing file.
 */
#include "fixtures.h"

#include <cstring>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

void Put16(Bytes& b, size_t at, uint16_t v) { StoreU16(&b[at], v); }
void Put32(Bytes& b, size_t at, uint32_t v) { StoreU32(&b[at], v); }

// VS_VERSIONINFO with a fixed part and one FileVersion string.
Bytes VersionResource(const std::string& version) {
  auto wide = [](const std::string& s) {
    Bytes b;
    for (char c : s) { b.push_back(uint8_t(c)); b.push_back(0); }
    b.push_back(0); b.push_back(0);
    return b;
  };
  auto pad = [](Bytes& b) { while (b.size() % 4) b.push_back(0); };
  // A block is three 16-bit numbers (length, value length, type), the key, then the value and the
  // children, these two on multiples of 4 from the block's start. The length is stored last, once
  // the children are in. Children start aligned in their parent, so each block can pad by its own
  // size alone.
  auto block = [&](const std::string& key, const Bytes& value, uint16_t valueLength, uint16_t type, const Bytes& children) {
    Bytes b(6, 0);
    Bytes k = wide(key);
    b.insert(b.end(), k.begin(), k.end());
    pad(b);
    b.insert(b.end(), value.begin(), value.end());
    pad(b);
    b.insert(b.end(), children.begin(), children.end());
    Put16(b, 0, uint16_t(b.size()));
    Put16(b, 2, valueLength);
    Put16(b, 4, type);
    return b;
  };
  Bytes v = wide(version);
  // A text value's length counts characters with the terminator, the fixed part's counts bytes:
  // "2, 5, 0, 17" has 11 characters and stores 12.
  Bytes str = block("FileVersion", v, uint16_t(v.size() / 2), 1, {});
  Bytes table = block("040904b0", {}, 0, 1, str);
  Bytes sfi = block("StringFileInfo", {}, 0, 1, table);
  Bytes fixed(52, 0);
  Put32(fixed, 0, 0xFEEF04BDu);
  Put32(fixed, 8, 0x00090009);  // 9.9.9.9: must lose against the text
  Put32(fixed, 12, 0x00090009);
  return block("VS_VERSION_INFO", fixed, 52, 0, sfi);
}

}  // namespace

Bytes TinyEngine(int sections, bool room, const std::string& versionInfo) {
  const uint32_t pe = 0x80, opt = pe + 24, table = opt + 224;
  // With 3 sections and no room, the table ends at 376 + 120 = 496 and the headers at 512. The 16
  // bytes left cannot hold another 40-byte section header.
  const uint32_t headers = room ? 0x400 : ((table + 40 * sections + 0x1FF) / 0x200) * 0x200;
  Bytes f(headers + 0x200 * size_t(sections), 0);
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, pe);
  std::memcpy(&f[pe], "PE\0\0", 4);
  Put16(f, pe + 4, 0x14C);
  Put16(f, pe + 6, uint16_t(sections));
  Put16(f, pe + 20, 224);
  Put16(f, pe + 22, 0x0102);
  Put16(f, opt, 0x10B);
  Put32(f, opt + 8, 0x200 * uint32_t(sections - 1));  // initialized data
  Put32(f, opt + 16, 0x1000);                          // entry point
  Put32(f, opt + 28, 0x400000);                        // image base
  Put32(f, opt + 32, 0x1000);
  Put32(f, opt + 36, 0x200);
  Put16(f, opt + 40, 4);
  Put16(f, opt + 48, 4);
  Put32(f, opt + 56, 0x1000 * uint32_t(sections + 1));
  Put32(f, opt + 60, headers);
  Put16(f, opt + 68, 2);  // GUI
  Put32(f, opt + 72, 0x100000);
  Put32(f, opt + 76, 0x1000);
  Put32(f, opt + 80, 0x100000);
  Put32(f, opt + 84, 0x1000);
  Put32(f, opt + 92, 16);
  for (int i = 0; i < sections; ++i) {
    size_t e = table + 40 * size_t(i);
    std::string name = i == 0 ? ".text" : i == sections - 1 ? ".rsrc" : ".data" + std::to_string(i);
    std::memcpy(&f[e], name.data(), std::min<size_t>(8, name.size()));
    Put32(f, e + 8, 0x200);
    Put32(f, e + 12, 0x1000 * uint32_t(i + 1));
    Put32(f, e + 16, 0x200);
    Put32(f, e + 20, headers + 0x200 * uint32_t(i));
    Put32(f, e + 36, i == 0 ? 0x60000020u : 0x40000040u);
    f[headers + 0x200 * size_t(i)] = uint8_t(0xC3);  // something in every section
  }
  if (!versionInfo.empty()) {
    // Resource tree: type 16 -> id 1 -> language 0x409 -> data.
    uint32_t base = headers + 0x200 * uint32_t(sections - 1);
    uint32_t rva = 0x1000 * uint32_t(sections);
    Bytes res(0x200, 0);
    // One directory with a single entry takes 16 + 8 = 0x18 bytes, hence the offsets 0, 0x18, 0x30
    // and 0x48. The high bit of a target marks a further directory; without it the target is the
    // data entry.
    auto dir = [&](uint32_t at, uint32_t id, uint32_t target) {
      Put16(res, at + 14, 1);
      Put32(res, at + 16, id);
      Put32(res, at + 20, target);
    };
    dir(0, 16, 0x80000000u | 0x18);
    dir(0x18, 1, 0x80000000u | 0x30);
    dir(0x30, 0x409, 0x48);
    Bytes v = VersionResource(versionInfo);
    // The data entry holds an address in the loaded image, while the directory targets count from
    // the start of the resource section.
    Put32(res, 0x48, rva + 0x60);
    Put32(res, 0x4C, uint32_t(v.size()));
    // The version block has 0x200 - 0x60 = 416 bytes to fit in; a text of 11 characters makes 208.
    std::memcpy(&res[0x60], v.data(), v.size());
    std::memcpy(&f[base], res.data(), res.size());
    Put32(f, opt + 96 + 2 * 8, rva);
    Put32(f, opt + 96 + 2 * 8 + 4, 0x200);
  }
  return f;
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  path_ = fs::temp_directory_path() / ("psbuild-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code, a file that cannot be removed does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path ScratchDir::Write(const std::string& rel, const std::string& content) const {
  return WriteBytes(rel, Bytes(content.begin(), content.end()));
}

fs::path ScratchDir::WriteBytes(const std::string& rel, const Bytes& content) const {
  fs::path p = path_ / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
  return p;
}

Bytes ReadFileBytes(const fs::path& p) {
  // A file that cannot be opened gives empty bytes, not an error.
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}
