// psbuild's project file, as anybody may write it: every document ends in a
// project or in a BuildError with its sentence, never in a crash or in the
// TOML library's undefined behaviour. Paths are relative to an empty folder;
// documents that could name the machine's devices, its process files or a
// glob over its whole tree are passed over, so that a run reads no more
// than the folder.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "build_error.h"
#include "project_file.h"

namespace {

bool ReachesOut(const std::string& text) {
  static const char* const kWords[] = {"dev", "proc", "sys", "*", "?"};
  std::string lower;
  for (char c : text) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* w : kWords) {
    if (lower.find(w) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (ReachesOut(text)) return 0;
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / "ps-fuzz-project-empty";
    std::filesystem::create_directories(d);
    return d;
  }();
  try {
    LoadProjectText(text, "fuzz.toml", dir, LoadOptions{});
  } catch (const BuildError&) {
  }
  return 0;
}
