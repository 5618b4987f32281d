// The unpacked settings block. The header's settings word is set to the
// block's checksum, so that mutations reach the fields past field 6.
#include <cstdint>

#include "common/checksum.h"
#include "fuzz_hooks.h"
#include "package/language_table.h"
#include "package/settings_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallFuzzHooks();
  if (size > (1u << 24)) return 0;
  String block(reinterpret_cast<const char*>(data), int32_t(size));
  SetupState st;
  st.settingsWord = PackageChecksum(data, size);
  if (ReadSettings(st, block) == 0) {
    Message(st, 0);
    MessageCopy(st, 1);
  }
  return 0;
}
