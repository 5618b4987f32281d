// The SharedFiles value of an uninstall entry, which anybody may edit: its
// entries, joined again one by one, read back to the same entries less the
// repeated ones, and every entry parts into a path and a marker.
#include <cstdint>
#include <cstdlib>

#include "engine/shared_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Vector<String> entries = SplitSharedFiles(String(reinterpret_cast<const char*>(data), int32_t(size)));
  String list;
  int32_t added = 0;
  for (int32_t i = 0; i < entries.Count(); ++i) {
    if (entries[i].Contains('"')) abort();
    String path;
    char marker = SplitSharedMarker(entries[i], path);
    if (path.Length() != entries[i].Length() - (marker ? 1 : 0)) abort();
    added += AddSharedFile(list, entries[i]);
  }
  Vector<String> again = SplitSharedFiles(list);
  if (again.Count() != added) abort();
  return 0;
}
