#include "pe_image.h"

#include <algorithm>
#include <cstring>

#include "build_error.h"
#include "running_sums.h"

std::pair<uint32_t, uint32_t> PeLayout::Directory(const Bytes& file, uint32_t i) const {
  if (i >= directoryCount) return {0, 0};
  size_t at = directoryOffset + size_t(i) * 8;
  if (at + 8 > file.size()) return {0, 0};
  return {LoadU32(&file[at]), LoadU32(&file[at + 4])};
}

std::optional<size_t> PeLayout::OffsetOfRva(uint32_t rva) const {
  for (const PeSection& s : sections) {
    // Either size can be the larger one: raw data is padded to the file alignment, and memory can
    // extend past the raw data.
    uint32_t span = std::max(s.virtualSize, s.rawSize);
    if (rva >= s.virtualAddress && rva < s.virtualAddress + span) {
      uint32_t delta = rva - s.virtualAddress;
      // Past the raw data the loader supplies zeros, so the address has no place in the file. With
      // rawSize 0x200 and virtualSize 0x1000, a delta of 0x300 lies in the section but gives
      // nothing.
      if (delta >= s.rawSize) return std::nullopt;
      return size_t(s.rawPointer) + delta;
    }
  }
  return std::nullopt;
}

// The pointer refers into `sections`, so it lasts only while this layout lives and the vector is
// unchanged.
const PeSection* PeLayout::Find(const std::string& name) const {
  for (const PeSection& s : sections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::optional<PeLayout> ParsePe(const Bytes& f, std::string* error) {
  auto fail = [&](const std::string& e) {
    *error = e;
    return std::nullopt;
  };
  if (f.size() < 0x40 || f[0] != 'M' || f[1] != 'Z') return fail("it is not a Windows program (no MZ header)");
  PeLayout p;
  p.peOffset = LoadU32(&f[0x3C]);
  if (p.peOffset < 0x40 || p.peOffset > 0x1000) return fail("its PE header position is outside 0x40..0x1000");
  // The 24 bytes are the signature and the 20-byte file header. The size test comes first, so
  // memcmp stays inside the file.
  if (size_t(p.peOffset) + 24 > f.size() || std::memcmp(&f[p.peOffset], "PE\0\0", 4) != 0) {
    return fail("it has no PE signature");
  }
  p.sectionCount = LoadU16(&f[p.peOffset + 6]);
  p.optionalSize = LoadU16(&f[p.peOffset + 20]);
  size_t opt = size_t(p.peOffset) + 24;
  if (p.optionalSize < 96 || opt + p.optionalSize > f.size()) return fail("its optional header is cut short");
  uint16_t magic = LoadU16(&f[opt]);
  if (magic != 0x10B && magic != 0x20B) return fail("its optional header has an unknown magic number");
  p.pe32plus = magic == 0x20B;
  p.sizeOfInitializedData = LoadU32(&f[opt + 8]);
  p.sectionAlignment = LoadU32(&f[opt + 32]);
  p.fileAlignment = LoadU32(&f[opt + 36]);
  p.sizeOfImage = LoadU32(&f[opt + 56]);
  p.sizeOfHeaders = LoadU32(&f[opt + 60]);
  p.checksum = LoadU32(&f[opt + 64]);
  // PE32+ holds some fields in 64 bits, which moves the directory count from offset 92 to 108. The
  // size is therefore checked again: 96 bytes are enough for PE32 but not for PE32+.
  size_t countAt = opt + (p.pe32plus ? 108 : 92);
  if (countAt + 4 > opt + p.optionalSize) return fail("its optional header is cut short");
  p.directoryCount = LoadU32(&f[countAt]);
  p.directoryOffset = countAt + 4;
  // A directory table that overruns the optional header counts as absent, so Directory answers (0,
  // 0) instead of reading section headers.
  if (p.directoryOffset + size_t(p.directoryCount) * 8 > opt + p.optionalSize) p.directoryCount = 0;
  auto pow2 = [](uint32_t v) { return v && !(v & (v - 1)); };
  if (!pow2(p.fileAlignment) || !pow2(p.sectionAlignment) || p.fileAlignment < 512 ||
      p.sectionAlignment < p.fileAlignment) {
    return fail("its file or section alignment is not valid");
  }
  p.tableOffset = opt + p.optionalSize;
  if (p.tableOffset + size_t(p.sectionCount) * 40 > f.size()) return fail("its section table is cut short");
  for (uint16_t i = 0; i < p.sectionCount; ++i) {
    size_t e = p.tableOffset + size_t(i) * 40;
    PeSection s;
    // A name of exactly 8 characters has no terminating zero, hence the bounded length.
    s.name.assign(reinterpret_cast<const char*>(&f[e]), strnlen(reinterpret_cast<const char*>(&f[e]), 8));
    s.virtualSize = LoadU32(&f[e + 8]);
    s.virtualAddress = LoadU32(&f[e + 12]);
    s.rawSize = LoadU32(&f[e + 16]);
    s.rawPointer = LoadU32(&f[e + 20]);
    s.characteristics = LoadU32(&f[e + 36]);
    s.headerOffset = e;
    p.sections.push_back(s);
  }
  return p;
}

uint32_t PeImageChecksum(const Bytes& f, size_t checksumOffset) {
  PeImageSum sum;
  sum.Add(f.data(), checksumOffset);
  sum.AddZeros(4);
  sum.Add(f.data() + checksumOffset + 4, f.size() - checksumOffset - 4);
  return sum.Value();
}

SectionPlan PlanSection(const Bytes& engine, const std::string& who, const char* sectionName) {
  std::string error;
  std::optional<PeLayout> parsed = ParsePe(engine, &error);
  if (!parsed) throw BuildError(who + ": cannot be used as the engine: " + error);
  PeLayout p = *parsed;
  if (p.Find(sectionName)) {
    throw BuildError(who + ": already carries a package (it has a " + sectionName +
                     " section); give psbuild the bare engine");
  }
  // The engine accepts 4 to 99 sections once the package's is added.
  if (p.sectionCount < 3 || p.sectionCount > 98) {
    throw BuildError(who + ": has " + std::to_string(p.sectionCount) +
                     " sections; the installer needs 3 to 98 before its package section is added");
  }
  size_t entry = p.tableOffset + size_t(p.sectionCount) * 40;
  uint32_t firstRaw = 0xFFFFFFFFu;
  uint64_t rawEnd = 0, virtualEnd = 0;
  for (const PeSection& s : p.sections) {
    // Sections without raw data occupy no file space, so their pointer must not limit the room for
    // headers.
    if (s.rawSize) firstRaw = std::min(firstRaw, s.rawPointer);
    rawEnd = std::max<uint64_t>(rawEnd, uint64_t(s.rawPointer) + s.rawSize);
    virtualEnd = std::max<uint64_t>(virtualEnd, uint64_t(s.virtualAddress) + AlignUp(std::max(s.virtualSize, s.rawSize), p.sectionAlignment));
  }
  // A new header needs 40 free bytes after the table, inside the headers and
  // before the first section's data; the engine moves the 40 bytes after its
  // table into the package's slot when it makes the uninstaller, so those
  // must be free as well.
  size_t room = std::min<size_t>(p.sizeOfHeaders, firstRaw);
  if (entry + 80 > room) {
    throw BuildError(who + ": has no room in its headers for one more section header (" + std::to_string(room - entry) +
                     " free bytes after the section table, 80 needed); link the engine stripped (-s)");
  }
  for (size_t i = entry; i < entry + 80; ++i) {
    if (engine[i] != 0) {
      throw BuildError(who + ": the bytes after its section table are in use, so no section header can be added");
    }
  }
  // Bytes after the last section: a certificate (its signature is void once
  // the file changes) is dropped; anything else cannot be kept in place.
  uint64_t keep = AlignUp(rawEnd, p.fileAlignment);
  // Directory 4 is the certificate table. Unlike the other directories it holds a file offset, not
  // an RVA, so it can be compared with rawEnd directly.
  auto cert = p.Directory(engine, 4);
  uint64_t end = engine.size();
  if (cert.first && cert.second && cert.first >= rawEnd && uint64_t(cert.first) + cert.second == end) end = cert.first;
  if (end > keep) {
    throw BuildError(who + ": has " + std::to_string(end - rawEnd) +
                     " bytes after its last section that psbuild cannot keep; use an engine without appended data");
  }
  SectionPlan plan;
  plan.layout = p;
  plan.rawPointer = uint32_t(keep);
  // Starting at the larger of the two ends keeps the section clear of memory that SizeOfImage
  // already covers.
  plan.virtualAddress = AlignUp(std::max<uint64_t>(virtualEnd, p.sizeOfImage), p.sectionAlignment);
  // Raw size in whole section-alignment units: removing the section again
  // (SizeOfImage minus its raw size) then leaves a valid SizeOfImage.
  plan.unit = p.sectionAlignment;
  plan.entryOffset = entry;
  plan.prefix.assign(engine.begin(), engine.begin() + long(std::min<uint64_t>(keep, engine.size())));
  // An engine that ends before the aligned position is filled up with zeros.
  plan.prefix.resize(keep, 0);
  // The entry is cleared because it would otherwise point into the new section's data.
  if (cert.first) {
    StoreU32(&plan.prefix[p.directoryOffset + 4 * 8], 0);
    StoreU32(&plan.prefix[p.directoryOffset + 4 * 8 + 4], 0);
  }
  // Taken after the resize, which may move the bytes and leave an earlier pointer dangling.
  uint8_t* h = &plan.prefix[entry];
  std::memset(h, 0, 40);
  std::memcpy(h, sectionName, std::min<size_t>(8, std::strlen(sectionName)));
  StoreU32(h + 12, plan.virtualAddress);
  StoreU32(h + 20, plan.rawPointer);
  StoreU32(h + 36, 0x40000040u);  // initialized data, readable
  StoreU16(&plan.prefix[p.peOffset + 6], uint16_t(p.sectionCount + 1));
  return plan;
}

// Both totals are computed from the layout's original values, so a second call replaces the first
// size and does not add to it. A virtualAddress of 0x9000 and a rawSize of 0x3000 give a
// SizeOfImage of 0xC000; rawSize must be a multiple of plan.unit to keep that aligned.
void FinishSectionHeader(SectionPlan& plan, uint32_t rawSize) {
  const PeLayout& p = plan.layout;
  uint8_t* h = &plan.prefix[plan.entryOffset];
  StoreU32(h + 8, rawSize);
  StoreU32(h + 16, rawSize);
  StoreU32(&plan.prefix[p.SizeOfImageOffset()], plan.virtualAddress + rawSize);
  StoreU32(&plan.prefix[p.InitializedDataOffset()], p.sizeOfInitializedData + rawSize);
}
