// The package section as the engine finds it in memory: header, stored
// settings (unscrambled or deciphered, inflated) and the settings reader.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_hooks.h"
#include "package/package_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallFuzzHooks();
  // A copy of exactly the input's length, so that any read past it is caught.
  std::vector<uint8_t> section(data, data + size);
  SetupState st;
  st.packageBase = section.data();
  st.packageSize = uint32_t(size);
  String version;
  LoadPackage(st, version);
  return 0;
}
