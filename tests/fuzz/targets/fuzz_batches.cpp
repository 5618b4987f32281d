// The batches' text as the package (or a hand-edited uninstall entry)
// carries it: joined with commands from the command line, cleared of its
// pause lines, written as a script and its captured output read back. The
// input is the package's commands, a NUL, the extra commands, a NUL, the
// captured output.
#include <cstdint>
#include <cstdlib>

#include "engine/batches.h"

namespace {

String Part(const uint8_t* data, size_t size, size_t& at) {
  size_t end = at;
  while (end < size && data[end] != 0) ++end;
  String part(reinterpret_cast<const char*>(data + at), int32_t(end - at));
  at = end < size ? end + 1 : size;
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  size_t at = 0;
  const String commands = Part(data, size, at);
  const String extra = Part(data, size, at);
  const String output = Part(data, size, at);
  IsBlankBatch(commands);
  const String joined = JoinBatchCommands(commands, extra);
  const String kept = WithoutPauseLines(joined);
  if (kept.Length() > joined.Length()) abort();
  BatchScriptText(WideText(extra, kCodePageUtf8), kept);
  CapturedOutputBlock("ps_batch.log", output);
  return 0;
}
