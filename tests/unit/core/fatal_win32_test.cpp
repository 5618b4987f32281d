/*
 * Checks the message box of the default fatal displays from a second process, since the process
 * that shows it ends with the error. A parent test starts this same program again with an
 * environment variable and a filter that select the child test. The parent then finds the child's
 * box by process id, reads it, presses OK and collects the exit code.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/fatal.h"

namespace {

// The child half: runs only when the parent half starts this program again.
TEST(FatalBoxChild, Raise) {
  // Without this check an ordinary run of all tests would end here with a fatal error.
  const char* mode = std::getenv("PS_FATAL_BOX_CHILD");
  if (!mode) GTEST_SKIP() << "started by FatalWin32 tests only";
  InstallDefaultFatalDisplays();
  SetFatalApplicationName("Demo Setup");
  if (std::string(mode) == "wide") {
    FatalDisplayWide()(u"Wide \x20AC text");
    EndProcessAfterFatal();
  }
  Fatal("Disk %d is full", 2);
}

struct Box {
  DWORD pid;
  HWND hwnd;
};

// Returning TRUE continues the enumeration, FALSE ends it with the box found. "#32770" is the
// window class of system dialogs, message boxes included.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM param) {
  Box* box = reinterpret_cast<Box*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  if (pid != box->pid || !IsWindowVisible(hwnd) || lstrcmpW(cls, L"#32770") != 0) return TRUE;
  box->hwnd = hwnd;
  return FALSE;
}

// The timeout keeps a hung child from blocking the test. If the message fails, the zeroed buffer
// yields an empty string.
std::wstring Text(HWND hwnd) {
  wchar_t buffer[512] = {};
  DWORD_PTR got = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &got);
  return buffer;
}

struct Seen {
  std::wstring caption, text;
  // Starts as true so that a box that never appeared fails the check for an unowned window.
  bool owned = true;
  DWORD exitCode = 0;
};

// Starts this program in child mode, reads the box it shows, presses OK.
// (Wine does not report MB_TOPMOST in the box's extended style, so the
// styles are not checked here.)
Seen RunChild(const char* mode) {
  Seen seen;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=FatalBoxChild.Raise";
  SetEnvironmentVariableA("PS_FATAL_BOX_CHILD", mode);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write to the command line, so it gets the string's own buffer. The null
  // environment lets the child inherit the variable set above.
  BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("PS_FATAL_BOX_CHILD", nullptr);
  EXPECT_TRUE(started);
  if (!started) return seen;
  Box box = {pi.dwProcessId, nullptr};
  // Polls every 50 ms, 400 times at most, so about 20 seconds.
  for (int i = 0; i < 400 && !box.hwnd; ++i) {
    Sleep(50);
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
  }
  EXPECT_NE(box.hwnd, nullptr) << "no box appeared";
  if (box.hwnd) {
    seen.caption = Text(box.hwnd);
    seen.text = Text(GetDlgItem(box.hwnd, 0xFFFF));
    seen.owned = GetWindow(box.hwnd, GW_OWNER) != nullptr;
    PostMessageW(box.hwnd, WM_COMMAND, IDOK, 0);
  }
  // A child that does not end in time is killed with code 99, which cannot pass for the expected
  // 1.
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  GetExitCodeProcess(pi.hProcess, &seen.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return seen;
}

TEST(FatalWin32, DefaultBoxShowsTextUnderApplicationCaption) {
  Seen seen = RunChild("narrow");
  EXPECT_EQ(seen.caption, L"FATAL ERROR - Demo Setup");
  EXPECT_EQ(seen.text, L"Disk 2 is full");
  EXPECT_FALSE(seen.owned);
  EXPECT_EQ(seen.exitCode, 1u);
}

TEST(FatalWin32, WideDefaultBoxHasFixedCaption) {
  Seen seen = RunChild("wide");
  EXPECT_EQ(seen.caption, L"FATAL ERROR");
  EXPECT_EQ(seen.text, L"Wide \x20AC text");
  EXPECT_EQ(seen.exitCode, 1u);
}

}  // namespace
