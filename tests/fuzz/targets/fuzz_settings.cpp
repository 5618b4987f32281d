// The unpacked settings block. The header's settings word is set to the
// block's checksum, so that mutations reach the fields past the head.
#include <cstdint>

#include "common/checksum.h"
#include "package/settings_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  String block(reinterpret_cast<const char*>(data), int32_t(size));
  PackageSettings settings;
  if (ReadSettings(block, PackageChecksum(data, size), settings) == 0) {
    StoredMessage(settings.languages, 0);
  }
  return 0;
}
