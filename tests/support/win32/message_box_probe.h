// Test helper: starts a program, finds the message box it shows, reads its
// caption and text, presses its OK button and collects the exit code.
#pragma once
#include <string>
#include <vector>

struct BoxRun {
  bool started = false;     // the process could be created
  bool boxSeen = false;     // a dialog box of the process appeared in time
  std::string caption;      // UTF-8
  std::string text;         // UTF-8, as the box holds it (CR LF, tabs)
  bool exited = false;      // the process ended in time
  unsigned long exitCode = 0;
};

// `commandLine` is the whole command line, program first (quoted as needed).
// Waits up to `timeoutMs` for the box and again for the exit. The box stays
// up for `holdMs` after it was read.
BoxRun RunAndReadBox(const std::wstring& commandLine, unsigned timeoutMs = 20000, unsigned holdMs = 0);

// The build's engine.exe, as a Windows path.
std::wstring EnginePath();

// A path of the machine that runs Wine, as Windows sees it (drive Z:).
std::wstring WinePath(const std::string& unixPath);

// Runs a command line to its end; the exit code, or -1 when it could not be
// started or did not end within `timeoutMs`.
long RunToEnd(const std::wstring& commandLine, unsigned timeoutMs = 60000);

std::string ToUtf8(const std::wstring& w);

// The text of a window of another process, through the system's marshalled
// message (a hung window gives an empty text after 5 s).
std::wstring WindowTextOf(void* window);

// A visible top-level window of process `pid` whose caption is `caption`;
// null when there is none.
void* VisibleWindowOf(unsigned long pid, const std::wstring& caption);

// Removes a folder with everything in it, read-only files too.
void RemoveTree(const std::wstring& path);

// A run of a program that no dialog box may hold up: every dialog window of
// the process except the progress window (the one with a progress bar) is
// recorded and closed, so that the run still ends.
struct WatchedRun {
  bool started = false;
  bool exited = false;               // within the time given
  unsigned long exitCode = 0;
  std::vector<std::string> boxes;    // caption, ": ", text, of each dialog seen
  unsigned long milliseconds = 0;    // from start to end
  unsigned long long peakBytes = 0;  // the process's peak private memory
};
// `onProgress`, when given, is called once with the progress window as soon
// as it shows (e.g. to press its Cancel button).
WatchedRun RunWatched(const std::wstring& commandLine, unsigned timeoutMs = 60000,
                      void (*onProgress)(void* window) = nullptr);
