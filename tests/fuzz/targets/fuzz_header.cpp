// The package section as the engine finds it in memory: header, stored
// settings (unscrambled or deciphered, inflated), the settings reader, and
// the archive walk where the header puts it.
#include <cstdint>
#include <vector>

#include "package/archive_reader.h"
#include "package/engine_image.h"
#include "package/package_header.h"
#include "package/settings_reader.h"

namespace {

struct Sink : ExtractionSink {
  uint32_t sum = 0;
  int HandleFile(const FileRecord& r) override {
    for (uint32_t i = 0; i < r.size; ++i) sum += r.data[i];
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's length, so that any read past it is caught.
  std::vector<uint8_t> section(data, data + size);
  PackageHeader header;
  String version;
  if (ReadPackageHeader(section.data(), uint32_t(size), header, version) != 0) return 0;
  String block;
  if (UnpackSettings(header, block) != 0) return 0;
  PackageSettings settings;
  if (ReadSettings(block, header.settingsWord, settings) != 0) return 0;
  const uint8_t* archive = nullptr;
  size_t length = 0;
  if (ArchiveInSection(header, section.data(), uint32_t(size), archive, length) != 0) return 0;
  if (VerifyArchiveChecksum(header, archive, length) != 0) return 0;
  Sink sink;
  ExtractFiles(header, settings.ProductFlags, archive, length, sink);
  return 0;
}
