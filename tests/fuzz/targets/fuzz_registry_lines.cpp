// A package's registry text, line by line, with each value line's data
// prepared by every type the lines may name: the text comes from outside.
#include <cstdint>

#include "engine/registry_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String text(reinterpret_cast<const char*>(data), int32_t(size));
  RegistryLine line;
  int32_t lines = 0;
  for (int32_t position = 0; NextRegistryLine(text, position, line); ++lines) {
    if (position < 0 || position > text.Length() || lines > text.Length()) __builtin_trap();
    const char* rest = nullptr;
    MatchRegistryRoot(line.fields[0].Text(), rest);
    if (line.fields.Count() != kRegistryValueFields) continue;
    for (uint32_t type : {1u, 3u, 4u, 11u, 7u}) RegistryValueBytes(type, line.fields[kRegistryFieldData]);
  }
  return 0;
}
