// The progress window as the file walk drives it: positions sent only when
// they change, yet every bar ends at the last position it was given, what
// waits is shown before work that keeps messages waiting, and the queue
// still emptied while the walk runs.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "engine/installation_sequence.h"
#include "engine/setup_state.h"

namespace {

const int kBar = 1007;
const int kDetail = 1011;

struct ProgressWindow {
  HWND window;
  ProgressWindow() {
    window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 200, 20, window, HMENU(INT_PTR(kBar)), nullptr, nullptr);
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 40, 200, 20, window, HMENU(INT_PTR(kDetail)), nullptr, nullptr);
  }
  ~ProgressWindow() { DestroyWindow(window); }
  int Position() const { return int(SendDlgItemMessageW(window, kBar, PBM_GETPOS, 0, 0)); }
};

}  // namespace

TEST(Progress, EveryBarEndsAtItsLastPosition) {
  InitCommonControls();
  SetupState st;
  ProgressWindow first;
  ASSERT_TRUE(first.window);
  st.progressWindow = first.window;
  const int positions[] = {28, 28, 28, 29, 29, 60, 89, 89};
  for (int p : positions) SetProgressPosition(st, p);
  PumpMessages();
  EXPECT_EQ(89, first.Position());

  // A new window is given the same position again.
  ProgressWindow second;
  st.progressWindow = second.window;
  SetProgressPosition(st, 89);
  PumpMessages();
  EXPECT_EQ(89, second.Position());

  // The texts reach the window at once.
  SetProgressText(st, "C:\\Prog\\a.txt");
  wchar_t text[64] = {};
  GetDlgItemTextW(second.window, kDetail, text, 64);
  EXPECT_STREQ(L"C:\\Prog\\a.txt", text);
}

TEST(Progress, WhatWaitsIsShownBeforeWorkThatKeepsMessagesWaiting) {
  InitCommonControls();
  SetupState st;
  ProgressWindow w;
  st.progressWindow = w.window;
  PumpMessages();
  SetProgressPosition(st, 40);
  SetProgressTextSoon(st, "C:\\Prog\\big.bin");
  ShowPendingProgress();
  EXPECT_EQ(40, w.Position());
  wchar_t text[64] = {};
  GetDlgItemTextW(w.window, kDetail, text, 64);
  EXPECT_STREQ(L"C:\\Prog\\big.bin", text);
}

TEST(Progress, QueueIsEmptiedWhileTheWalkReports) {
  InitCommonControls();
  SetupState st;
  ProgressWindow w;
  st.progressWindow = w.window;
  SetProgressPosition(st, 50);
  PumpMessages();
  // Something else posts to the window; the walk's next report, a while
  // later and with no new position, still dispatches it.
  PostMessageW(GetDlgItem(w.window, kBar), PBM_SETPOS, 70, 0);
  Sleep(60);
  SetProgressPosition(st, 50);
  EXPECT_EQ(70, w.Position());
  PostMessageW(GetDlgItem(w.window, kBar), PBM_SETPOS, 75, 0);
  Sleep(60);
  PumpMessagesWhenDue();
  EXPECT_EQ(75, w.Position());
}
