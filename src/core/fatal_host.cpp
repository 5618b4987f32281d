// The host's stand-in for the error boxes: caption and text on stderr.
#include <unistd.h>

#include <cstdio>

#include "core/fatal.h"

namespace {

// Writes fatal errors to stderr and ends the host process. InstallDefaultFatalDisplays hands both
// writers to core/fatal.cpp, where Die passes the formatted text to the 8-bit one and then calls
// EndProcessAfterFatal.
void ShowFatalText(const char* text) {
  std::fprintf(stderr, "FATAL ERROR - %s\n%s\n", FatalApplicationName(), text);
}

// UTF-16 text reaches stderr as UTF-8.
void ShowFatalTextWide(const wchar16* text) {
  std::fprintf(stderr, "FATAL ERROR\n");
  for (const wchar16* p = text; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      // A surrogate pair becomes one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step of p skips its second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    if (c < 0x80) {
      std::fputc(int(c), stderr);
    } else if (c < 0x800) {
      std::fputc(int(0xC0 | (c >> 6)), stderr);
      std::fputc(int(0x80 | (c & 0x3F)), stderr);
    } else if (c < 0x10000) {
      std::fputc(int(0xE0 | (c >> 12)), stderr);
      std::fputc(int(0x80 | ((c >> 6) & 0x3F)), stderr);
      std::fputc(int(0x80 | (c & 0x3F)), stderr);
    } else {
      std::fputc(int(0xF0 | (c >> 18)), stderr);
      std::fputc(int(0x80 | ((c >> 12) & 0x3F)), stderr);
      std::fputc(int(0x80 | ((c >> 6) & 0x3F)), stderr);
      std::fputc(int(0x80 | (c & 0x3F)), stderr);
    }
  }
  std::fputc('\n', stderr);
}

}  // namespace

void InstallDefaultFatalDisplays() {
  SetFatalDisplay(ShowFatalText);
  SetFatalDisplayWide(ShowFatalTextWide);
}

void EndProcessAfterFatal() {
  std::fflush(nullptr);
  _exit(FatalExitCode());
}
