#include "message_box_probe.h"

#include <windows.h>
#include <psapi.h>

#include <vector>

namespace {

// Carries the wanted process id into the enumeration and the matching window out; `box` stays null
// when nothing matched.
struct Search {
  DWORD pid;
  HWND box;
};

BOOL CALLBACK FindBoxOfProcess(HWND hwnd, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  // TRUE means "keep enumerating", so each rejected window just moves the search on; FALSE below
  // ends it at the first match.
  if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  // A message box, not another dialog such as the progress window: its
  // text is the static control 0xFFFF.
  if (lstrcmpW(cls, L"#32770") != 0 || !GetDlgItem(hwnd, 0xFFFF)) return TRUE;
  s->box = hwnd;
  return FALSE;
}

struct Captioned {
  DWORD pid;
  const std::wstring* caption;
  HWND found;
};

BOOL CALLBACK FindCaptioned(HWND hwnd, LPARAM param) {
  Captioned* s = reinterpret_cast<Captioned*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->pid || !IsWindowVisible(hwnd) || WindowTextOf(hwnd) != *s->caption) return TRUE;
  s->found = hwnd;
  return FALSE;
}

struct Statics {
  std::wstring text;
  bool byId = false;
};

// The message is the static control with id 0xFFFF; failing that, the
// longest static text (the icon's static has none).
BOOL CALLBACK FindMessageText(HWND hwnd, LPARAM param) {
  Statics* s = reinterpret_cast<Statics*>(param);
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  if (lstrcmpiW(cls, L"Static") != 0) return TRUE;
  std::wstring t = WindowTextOf(hwnd);
  if (GetDlgCtrlID(hwnd) == 0xFFFF) {
    s->text = t;
    s->byId = true;
    return FALSE;
  }
  // The strict comparison keeps the earlier of two equally long texts.
  if (!s->byId && t.size() > s->text.size()) s->text = t;
  return TRUE;
}

}  // namespace

std::string ToUtf8(const std::wstring& w) {
  // WideCharToMultiByte treats a zero length as an error, so empty input is answered here.
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring WinePath(const std::string& unixPath) {
  std::wstring w = L"Z:";
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended. "/tmp/a"
  // becomes "Z:\tmp\a".
  for (char c : unixPath) w += c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(c));
  return w;
}

std::wstring EnginePath() { return WinePath(PS_ENGINE_EXE); }

long RunToEnd(const std::wstring& commandLine, unsigned timeoutMs) {
  // CreateProcessW may write into its command line, so it gets a mutable, null-terminated copy.
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  long result = -1;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result = long(code);
  } else {
    TerminateProcess(pi.hProcess, 99);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

BoxRun RunAndReadBox(const std::wstring& commandLine, unsigned timeoutMs, unsigned holdMs) {
  BoxRun run;
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return run;
  run.started = true;
  const DWORD start = GetTickCount();
  Search s = {pi.dwProcessId, nullptr};
  // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to zero.
  while (GetTickCount() - start < timeoutMs) {
    s.box = nullptr;
    EnumWindows(FindBoxOfProcess, reinterpret_cast<LPARAM>(&s));
    if (s.box) break;
    // This wait is both the 50 ms pause between polls and the early way out when the program ends
    // without a box.
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  if (s.box) {
    run.boxSeen = true;
    run.caption = ToUtf8(WindowTextOf(s.box));
    Statics st;
    EnumChildWindows(s.box, FindMessageText, reinterpret_cast<LPARAM>(&st));
    run.text = ToUtf8(st.text);
    if (holdMs) Sleep(holdMs);
    HWND ok = GetDlgItem(s.box, IDOK);
    PostMessageW(s.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  }
  // The exit gets a fresh `timeoutMs`, so a call can last about twice that, plus the hold.
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    run.exited = true;
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
  } else {
    TerminateProcess(pi.hProcess, 99);  // the process this helper started
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

void* VisibleWindowOf(unsigned long pid, const std::wstring& caption) {
  Captioned s = {pid, &caption, nullptr};
  EnumWindows(FindCaptioned, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      // DeleteFileW refuses read-only files. The directory test below uses the attributes saved in
      // `found`, which this call doesn't change.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  // Only an empty directory can be removed, so this comes after the contents and after the search
  // handle is closed.
  RemoveDirectoryW(path.c_str());
}

std::wstring WindowTextOf(void* window) {
  HWND hwnd = static_cast<HWND>(window);
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
  // One extra element holds the terminator, which `got` leaves out: for "Hello" the buffer has 6
  // elements and `got` is 5.
  std::vector<wchar_t> text(length + 1);
  DWORD_PTR got = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                      &got);
  return std::wstring(text.data(), got);
}

namespace {

struct Dialogs {
  DWORD pid;
  std::vector<HWND> boxes;
  HWND progress = nullptr;
};

BOOL CALLBACK FindDialogsOfProcess(HWND hwnd, LPARAM param) {
  Dialogs* d = reinterpret_cast<Dialogs*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != d->pid || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (lstrcmpW(cls, L"#32770") != 0) return TRUE;
  if (FindWindowExW(hwnd, nullptr, L"msctls_progress32", nullptr))
    d->progress = hwnd;
  else
    d->boxes.push_back(hwnd);
  return TRUE;
}

}  // namespace

WatchedRun RunWatched(const std::wstring& commandLine, unsigned timeoutMs, void (*onProgress)(void* window)) {
  WatchedRun run;
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return run;
  run.started = true;
  const DWORD start = GetTickCount();
  std::vector<HWND> seen;
  bool progressSeen = false;
  while (GetTickCount() - start < timeoutMs) {
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) {
      run.exited = true;
      break;
    }
    Dialogs d = {pi.dwProcessId, {}, nullptr};
    EnumWindows(FindDialogsOfProcess, reinterpret_cast<LPARAM>(&d));
    if (d.progress && !progressSeen && onProgress) {
      progressSeen = true;
      onProgress(d.progress);
    }
    for (HWND box : d.boxes) {
      bool known = false;
      for (HWND h : seen) known = known || h == box;
      if (known) continue;
      seen.push_back(box);
      Statics st;
      EnumChildWindows(box, FindMessageText, reinterpret_cast<LPARAM>(&st));
      run.boxes.push_back(ToUtf8(WindowTextOf(box)) + ": " + ToUtf8(st.text));
      PostMessageW(box, WM_CLOSE, 0, 0);
    }
  }
  run.milliseconds = GetTickCount() - start;
  if (run.exited) {
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
  } else {
    TerminateProcess(pi.hProcess, 99);  // the process this helper started
    WaitForSingleObject(pi.hProcess, 5000);
  }
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
    run.peakBytes = memory.PeakPagefileUsage;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}
