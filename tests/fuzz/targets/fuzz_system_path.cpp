// The machine's Path value, which every installer and user edits: the
// installation folder added and taken out again over any value. The first
// input byte tells how long the folder is (in UTF-16 units); the rest is
// folder and value, UTF-16.
#include <cstdint>
#include <cstdlib>

#include "engine/system_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 128 * 1024) return 0;
  const int32_t units = int32_t((size - 1) / 2);
  const wchar16* text = reinterpret_cast<const wchar16*>(data + 1);
  int32_t folderUnits = data[0] < units ? data[0] : units;
  String folderW;
  String valueW;
  // Copied unit by unit: the input is not aligned for wchar16.
  for (int32_t i = 0; i < units; ++i) {
    wchar16 c;
    __builtin_memcpy(&c, reinterpret_cast<const uint8_t*>(text) + 2 * i, 2);
    if (i < folderUnits) folderW.AppendCharW(c);
    else valueW.AppendCharW(c);
  }
  String value = valueW;
  const bool added = AddPathEntry(value, folderW);
  if (added && value.LengthW() <= valueW.LengthW()) abort();
  RemovePathEntry(value, folderW);
  // Taking out a folder that is not there changes nothing.
  String untouched = valueW;
  if (!added && folderW.LengthW() > 0 && !valueW.IsEmpty()) {
    bool removed = RemovePathEntry(untouched, folderW);
    if (!removed && !untouched.EqualsW(valueW.TextW())) abort();
  }
  return 0;
}
