// psbuild's readers of a PE file: the layout of the engine it builds on and
// the version resource of a product's program (kinds 6 to 9 take their
// version from it). Either answers or declines, whatever the file holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pe_image.h"
#include "pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const Bytes file(data, data + size);
  std::string error;
  std::optional<PeLayout> layout = ParsePe(file, &error);
  if (!layout && error.empty()) abort();
  PeFileVersion(file);
  return 0;
}
