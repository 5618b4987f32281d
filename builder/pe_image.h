// The PE headers that psbuild reads and writes: the section table, the
// alignments and the sizes that Windows' loader checks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"

struct PeSection {
  std::string name;
  uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0, characteristics = 0;
  size_t headerOffset = 0;  // of its 40-byte entry in the file
};

struct PeLayout {
  uint32_t peOffset = 0;  // "PE\0\0"
  uint16_t sectionCount = 0;
  uint16_t optionalSize = 0;
  bool pe32plus = false;
  uint32_t fileAlignment = 0, sectionAlignment = 0;
  uint32_t sizeOfImage = 0, sizeOfHeaders = 0, sizeOfInitializedData = 0;
  uint32_t checksum = 0;
  size_t tableOffset = 0;  // first section entry
  uint32_t directoryCount = 0;
  size_t directoryOffset = 0;  // data directory 0
  std::vector<PeSection> sections;

  size_t ChecksumOffset() const { return peOffset + 24 + 64; }
  size_t SizeOfImageOffset() const { return peOffset + 24 + 56; }
  size_t InitializedDataOffset() const { return peOffset + 24 + 8; }
  // Data directory i as (rva, size); (0, 0) when absent.
  std::pair<uint32_t, uint32_t> Directory(const Bytes& file, uint32_t i) const;
  // File offset of an RVA inside some section's raw data, or nothing.
  std::optional<size_t> OffsetOfRva(uint32_t rva) const;
  const PeSection* Find(const std::string& name) const;
};

// Parses the headers; on failure `error` says what is wrong.
std::optional<PeLayout> ParsePe(const Bytes& file, std::string* error);

inline uint32_t AlignUp(uint64_t v, uint32_t a) { return uint32_t((v + a - 1) / a * a); }

// The standard PE image checksum (the one that `CheckSumMappedFile` computes),
// with the checksum field itself counted as zero.
uint32_t PeImageChecksum(const Bytes& file, size_t checksumOffset);

// Where a new last section goes, and the engine's bytes up to it with the
// section's header already added (its sizes filled in by the caller's
// FinishSectionHeader). Refuses engines that cannot take one more section.
struct SectionPlan {
  Bytes prefix;            // engine bytes up to rawPointer, new header included
  uint32_t rawPointer = 0;
  uint32_t virtualAddress = 0;
  uint32_t unit = 0;       // raw and virtual sizes are multiples of this
  size_t entryOffset = 0;  // of the new section header in prefix
  PeLayout layout;
};
SectionPlan PlanSection(const Bytes& engine, const std::string& engineName, const char* sectionName);
// Sets raw size, virtual size, SizeOfImage and SizeOfInitializedData.
void FinishSectionHeader(SectionPlan& plan, uint32_t rawSize);
