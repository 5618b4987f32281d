// boxprobe [--hold MS] PROGRAM [ARGUMENTS...]: runs the program, prints the
// caption and text of the box it shows (UTF-8), presses OK and prints the exit
// code. --hold leaves the box on the screen for MS milliseconds first, so that
// a screenshot can be taken.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "message_box_probe.h"

int wmain() {
  // Everything after our own name is the program's command line, as typed.
  const wchar_t* p = GetCommandLineW();
  bool quoted = false;
  while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
    if (*p == L'"') quoted = !quoted;
    ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  unsigned hold = 0;
  if (std::wcsncmp(p, L"--hold ", 7) == 0) {
    wchar_t* end = nullptr;
    hold = static_cast<unsigned>(std::wcstoul(p + 7, &end, 10));
    p = end;
    while (*p == L' ' || *p == L'\t') ++p;
  }
  if (!*p) {
    std::fprintf(stderr, "usage: boxprobe [--hold MS] PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  BoxRun run = RunAndReadBox(p, 20000, hold);
  if (!run.started) {
    std::fprintf(stderr, "boxprobe: the program could not be started\n");
    return 2;
  }
  if (run.boxSeen) {
    // The console adds its own CR to every LF.
    std::string text;
    for (char c : run.text)
      if (c != '\r') text += c;
    std::printf("caption: %s\n", run.caption.c_str());
    std::printf("text:\n%s\n", text.c_str());
  } else {
    std::printf("no box was shown\n");
  }
  if (run.exited)
    std::printf("exit code: %lu\n", run.exitCode);
  else
    std::printf("the program did not end\n");
  return run.boxSeen && run.exited ? 0 : 1;
}
