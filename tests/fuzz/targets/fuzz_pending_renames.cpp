// PendingFileRenameOperations as any program may have left it: a list of
// UTF-16 pairs, perhaps cut short or without its terminators. The list
// written back reads as the same pairs, and dropping the moves of some of
// its own files keeps the rest.
#include <cstdint>
#include <cstdlib>

#include "engine/reboot_ops.h"

namespace {

bool Recycle(const wchar16*) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  Vector<PendingRename> pairs;
  ParsePendingRenames(data, int32_t(size), pairs);
  const String value = PendingRenamesValue(pairs);
  Vector<PendingRename> again;
  ParsePendingRenames(value.Data(), value.Length(), again);
  if (again.Count() != pairs.Count()) abort();
  LowerPathSet files;
  for (int32_t i = 0; i < pairs.Count(); i += 2) AddToPathSetW(files, pairs[i].destination.TextW());
  String log;
  const int32_t dropped = DropPendingRenames(again, files, &log, Recycle);
  if (dropped < 0 || dropped > pairs.Count() || again.Count() != pairs.Count() - dropped) abort();
  return 0;
}
