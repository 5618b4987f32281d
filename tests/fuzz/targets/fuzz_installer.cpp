// An installer as `psbuild verify` and `inspect` read it, from any writer:
// the engine's readers give their verdict, and both forms of the listing are
// made of whatever they read.
#include <cstdint>
#include <cstdlib>

#include "inspect.h"
#include "installer_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const Bytes file(data, data + size);
  InstallerContents c = ReadInstaller(file, true);
  if (c.Accepted() != (c.verdict == InstallerVerdict::kAccepted)) abort();
  if (VerdictText(c).empty()) abort();
  InspectText(c);
  InspectJson(c);
  return 0;
}
