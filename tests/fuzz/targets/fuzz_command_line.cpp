// The engine's command line, whatever the user (or a shortcut) typed: the
// atoms and the options they set. Kept to the parser's entry point, so that
// the target stays when the text it reads changes form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/command_line.h"
#include "engine/setup_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  String atoms[kMaxCommandLineAtoms];
  const int n = TokenizeCommandLine(text.c_str(), atoms);
  if (n < 0 || n > kMaxCommandLineAtoms) abort();
  SetupState state;
  String usage;
  ParseCommandLine(text.c_str(), state, usage);
  return 0;
}
