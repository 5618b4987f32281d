// The crash report for real: an installer made with the test build of the
// engine faults on request after it has written its files and its log. The
// test reads Install.LOG while the crash dialog is up, drives the dialog
// through its controls and watches how the process ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "message_box_probe.h"
#include "test_files.h"
#include "../unit/net/script_server.h"

namespace {

const int kInform = 2700, kExit = 2701, kApology = 2702, kReport = 2703, kCopy = 2704, kEmail = 2705,
          kComments = 2707;

std::wstring TempRoot() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring root = std::wstring(dir) + L"ps-e2e-crash-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

std::string Clipboard() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<clipboard busy>";
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// What the test does with the dialog once it has read it.
enum class Answer { kNone, kInform, kExit, kClose };

struct CrashRun {
  bool dialogSeen = false;
  std::string caption;
  std::string apology;
  std::string report;        // as the dialog shows it
  std::string logAtDialog;   // Install.LOG while the dialog was up
  bool informEnabled = false;
  bool emailHasFocus = false;
  std::string copied;        // the clipboard after Copy Report
  bool openAfterCopy = false;
  bool exited = false;
  DWORD exitCode = 0;
  std::string output;  // what the process wrote to its stderr
  bool debuggerStarted = false;  // the system's own crash handling took over
  // The form the crash-test build hands its sender instead of posting it.
  bool formSent = false;
  std::map<std::string, std::string> form;
};

// "name length CR LF value CR LF", one after the other.
std::map<std::string, std::string> ParseForm(const std::string& text) {
  std::map<std::string, std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at), end = text.find("\r\n", at);
    if (space == std::string::npos || end == std::string::npos || space > end) break;
    size_t length = std::stoul(text.substr(space + 1, end - space - 1));
    fields[text.substr(at, space - at)] = text.substr(end + 2, length);
    at = end + 2 + length + 2;
  }
  return fields;
}

class CrashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::wstring(TempRoot());
    installer_ = new std::wstring(*root_ + L"\\crash-setup.exe");
    ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(PS_CRASH_PROJECT) +
                       L"\" -o \"" + *installer_ + L"\" --engine \"" + WinePath(PS_ENGINE_CRASHTEST_EXE) + L"\""),
              0);
    // When the engine leaves a crash to the system, the system starts the
    // registered debugger. For this suite that is a command that leaves a
    // witness file, so the test sees which way the crash went.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAeDebug, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                              &aeDebug_, nullptr),
              ERROR_SUCCESS);
    wchar_t previous[1024] = {};
    DWORD size = sizeof previous - sizeof(wchar_t);
    hadDebugger_ = RegQueryValueExW(aeDebug_, L"Debugger", nullptr, nullptr, reinterpret_cast<BYTE*>(previous),
                                    &size) == ERROR_SUCCESS;
    previousDebugger_ = new std::wstring(previous);
  }
  static void TearDownTestSuite() {
    if (hadDebugger_)
      SetDebugger(*previousDebugger_);
    else
      RegDeleteValueW(aeDebug_, L"Debugger");
    RegCloseKey(aeDebug_);
    RemoveTree(*root_);
  }

  static void SetDebugger(const std::wstring& command) {
    RegSetValueExW(aeDebug_, L"Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   DWORD((command.size() + 1) * sizeof(wchar_t)));
  }

  static std::wstring LogPath(const std::wstring& dir) { return dir + L"\\uninstall\\Install.LOG"; }

  // Runs the installer silently into `dir` with the fault `kind`. The
  // dialog, when it comes, gets `email` and `comments` typed in, is copied
  // from when `copy` is set, and answered with `answer`.
  CrashRun Run(const wchar_t* kind, const std::wstring& dir, Answer answer, bool copy = false,
               const std::wstring& email = L"", const std::wstring& comments = L"") {
    CrashRun run;
    const std::wstring witness = dir + L".debugger";
    SetDebugger(L"cmd.exe /c echo %ld %ld> \"" + witness + L"\"");
    const std::wstring formPath = dir + L".form";
    SetEnvironmentVariableW(L"PS_CRASH_TRIGGER", kind);
    SetEnvironmentVariableW(L"PS_CRASH_FORM_FILE", formPath.c_str());
    std::wstring errPath = dir + L".stderr";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::wstring cmd = L"\"" + *installer_ + L"\" /a /d:\"" + dir + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = err;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"PS_CRASH_TRIGGER", nullptr);
    SetEnvironmentVariableW(L"PS_CRASH_FORM_FILE", nullptr);
    CloseHandle(err);
    EXPECT_TRUE(started);
    if (!started) return run;

    HWND found = nullptr;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
      found = static_cast<HWND>(VisibleWindowOf(pi.dwProcessId, L"Illegal Operation"));
      if (found || WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    if (HWND d = found) {
      run.dialogSeen = true;
      run.logAtDialog = LoadBytes(LogPath(dir));
      run.caption = ToUtf8(WindowTextOf(d));
      run.apology = ToUtf8(WindowTextOf(GetDlgItem(d, kApology)));
      run.report = ToUtf8(WindowTextOf(GetDlgItem(d, kReport)));
      run.informEnabled = IsWindowEnabled(GetDlgItem(d, kInform));
      GUITHREADINFO gui = {};
      gui.cbSize = sizeof gui;
      run.emailHasFocus = GetGUIThreadInfo(GetWindowThreadProcessId(d, nullptr), &gui) &&
                          gui.hwndFocus == GetDlgItem(d, kEmail);
      if (copy) {
        if (OpenClipboard(nullptr)) {  // something else there first, to see it replaced
          EmptyClipboard();
          CloseClipboard();
        }
        SendMessageTimeoutW(d, WM_COMMAND, MAKEWPARAM(kCopy, BN_CLICKED), LPARAM(GetDlgItem(d, kCopy)),
                            SMTO_ABORTIFHUNG, 5000, nullptr);
        run.copied = Clipboard();
        run.openAfterCopy = IsWindowVisible(d) != FALSE;
      }
      SendMessageTimeoutW(GetDlgItem(d, kEmail), WM_SETTEXT, 0, LPARAM(email.c_str()), SMTO_ABORTIFHUNG, 5000,
                          nullptr);
      SendMessageTimeoutW(GetDlgItem(d, kComments), WM_SETTEXT, 0, LPARAM(comments.c_str()), SMTO_ABORTIFHUNG,
                          5000, nullptr);
      switch (answer) {
        case Answer::kInform: Press(d, kInform); break;
        case Answer::kExit: Press(d, kExit); break;
        case Answer::kClose: PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case Answer::kNone: break;
      }
    }
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) {
      run.exited = true;
      GetExitCodeProcess(pi.hProcess, &run.exitCode);
    } else {
      TerminateProcess(pi.hProcess, 99);  // the process this test started
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run.output = LoadBytes(errPath);
    run.debuggerStarted = GetFileAttributesW(witness.c_str()) != INVALID_FILE_ATTRIBUTES;
    run.formSent = GetFileAttributesW(formPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    run.form = ParseForm(LoadBytes(formPath));
    return run;
  }

  static constexpr const wchar_t* kAeDebug = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
  static std::wstring* root_;
  static std::wstring* installer_;
  static HKEY aeDebug_;
  static bool hadDebugger_;
  static std::wstring* previousDebugger_;
};

std::wstring* CrashTest::root_ = nullptr;
std::wstring* CrashTest::installer_ = nullptr;
HKEY CrashTest::aeDebug_ = nullptr;
bool CrashTest::hadDebugger_ = false;
std::wstring* CrashTest::previousDebugger_ = nullptr;

const char kApologyText[] =
    "We apologize for the inconvenience, but the program has performed an illegal operation and must close.  "
    "Please report this problem to Parnassel Tests by clicking the \"Inform Us\" button below.";

bool SystemTookOver(const CrashRun& run) { return run.debuggerStarted; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// From the "Exception:" line to the end of the call stack.
std::string ReportInLog(const std::string& log) {
  const std::string mark = "\r\n\r\nINSTALLER CRASHED!\r\n";
  size_t at = log.find(mark);
  if (at == std::string::npos) return "<no crash in the log>";
  std::string report = log.substr(at + mark.size());
  return report;
}

TEST_F(CrashTest, WriteFaultLogsTheReportShowsItAndInformUsEndsWithoutTheSystem) {
  const std::wstring dir = *root_ + L"\\write";
  // The form also goes out for real, through the product's sender, to a
  // server of the test's own.
  Reply accepted;
  accepted.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  ScriptServer server({accepted});
  SetEnvironmentVariableA("PS_CRASH_POST_URL", server.Url("/crash-report").c_str());
  CrashRun run = Run(L"write", dir, Answer::kInform, true, L"someone@example.test", L"first line\r\nsecond line");
  SetEnvironmentVariableA("PS_CRASH_POST_URL", nullptr);
  const std::vector<std::string> posted = server.Requests();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].substr(0, posted[0].find("\r\n")), "POST /crash-report HTTP/1.1");
  EXPECT_TRUE(Contains(posted[0], "boundary=AaB03x")) << posted[0];
  EXPECT_TRUE(Contains(posted[0], "someone@example.test")) << posted[0];
  EXPECT_TRUE(Contains(posted[0], "first line\r\nsecond line")) << posted[0];
  EXPECT_TRUE(Contains(posted[0], "INSTALLER CRASHED!") || Contains(posted[0], "Exception code: C0000005")) << posted[0];
  ASSERT_TRUE(run.dialogSeen) << run.output;
  EXPECT_EQ(run.caption, "Illegal Operation");
  EXPECT_EQ(run.apology, kApologyText);
  EXPECT_TRUE(run.informEnabled);
  EXPECT_TRUE(run.emailHasFocus);

  // Install.LOG was complete before anything was shown: the installation's
  // own lines, then the summary with the report.
  EXPECT_TRUE(Contains(run.logAtDialog, "Installation log for: Crash Test\r\n")) << run.logAtDialog;
  EXPECT_TRUE(Contains(run.logAtDialog, "before.txt")) << run.logAtDialog;
  EXPECT_TRUE(Contains(run.logAtDialog, "*** FAILURE SUMMARY ***\r\n\r\n\r\nINSTALLER CRASHED!\r\nException: "
                                        "Illegal memory access.\r\n\r\nProduct: Parnassel Setup  Standard\r\n"
                                        "Exception code: C0000005\r\nAddress: "))
      << run.logAtDialog;
  const std::string report = ReportInLog(run.logAtDialog);
  // The dialog shows the report that the log holds, byte for byte.
  EXPECT_EQ(run.report, report);
  EXPECT_TRUE(Contains(report, "\r\nModule: crash-setup.exe\r\nRead/write: write\r\nMemory address: 00000000\r\n"))
      << report;
  EXPECT_TRUE(Contains(report, "\r\nProcess/kernel/user time: ")) << report;
  EXPECT_TRUE(Contains(report, "\r\nLocale: 0x409  Codepage: 1252\r\n")) << report;
  EXPECT_TRUE(Contains(report, "\r\nCPU Registers:\r\nFlags: ")) << report;
  EXPECT_TRUE(Contains(report, "\r\n\r\nModules:\r\n00400000 ")) << report;
  EXPECT_TRUE(Contains(report, "crash-setup.exe\r\n")) << report;
  // The fault lies in the installer's own image: the first frames name it.
  EXPECT_TRUE(Contains(report, "\r\nCall Stack:\r\n")) << report;
  EXPECT_TRUE(Contains(report.substr(report.find("Call Stack:")), " CRASH-SETUP.EXE\r\n")) << report;
  EXPECT_FALSE(Contains(run.logAtDialog, "Email:"));
  EXPECT_FALSE(Contains(run.logAtDialog, "Comments:"));

  // Copy Report put exactly the shown report on the clipboard and left the
  // dialog open.
  EXPECT_EQ(run.copied, run.report);
  EXPECT_TRUE(run.openAfterCopy);

  // Inform Us answers that the crash is handled: the process ends with the
  // exception's code and without the system's debugger.
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0xC0000005u);
  EXPECT_FALSE(SystemTookOver(run)) << std::hex << run.exitCode;
  // The form: the report with what the user typed, lines as typed.
  ASSERT_TRUE(run.formSent);
  EXPECT_EQ(run.form["url"], "http://127.0.0.1:9/crash-report");
  EXPECT_EQ(run.form["from"], "support@example.test");
  EXPECT_EQ(run.form["subject"], "Exception - Installer 28.0.3: crash-setup.exe");
  EXPECT_EQ(run.form["headers"],
            "X-Halvorn-Internal: 2\r\nX-Exception-Email: someone@example.test\r\nReply-To: someone@example.test\r\n");
  EXPECT_EQ(run.form["body"],
            report + "\r\nEmail: someone@example.test\r\n\r\nComments:\r\nfirst line\r\nsecond line");
  // Nothing of the dialog's fields reaches the log afterwards.
  const std::string logAfter = LoadBytes(LogPath(dir));
  EXPECT_EQ(logAfter, run.logAtDialog);
}

TEST_F(CrashTest, ExitAndTheCloseBoxLeaveTheCrashToTheSystem) {
  const Answer answers[] = {Answer::kExit, Answer::kClose};
  int n = 0;
  for (Answer answer : answers) {
    SCOPED_TRACE(n);
    const std::wstring dir = *root_ + L"\\exit" + std::to_wstring(n++);
    CrashRun run = Run(L"read", dir, answer);
    ASSERT_TRUE(run.dialogSeen) << run.output;
    EXPECT_TRUE(Contains(run.report, "\r\nRead/write: read\r\nMemory address: 00000000\r\n")) << run.report;
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(SystemTookOver(run)) << std::hex << run.exitCode;
    EXPECT_FALSE(run.formSent);
  }
}

// A deep recursion leaves the filter almost no stack; the report is still
// made in full, on stack taken back from the overflowed frames.
TEST_F(CrashTest, StackOverflowStillGivesTheWholeReport) {
  const std::wstring dir = *root_ + L"\\overflow";
  CrashRun run = Run(L"overflow", dir, Answer::kExit);
  ASSERT_TRUE(run.dialogSeen) << run.output;
  const std::string report = ReportInLog(run.logAtDialog);
  EXPECT_EQ(run.report, report);
  EXPECT_EQ(report.rfind("Exception: Stack overflow.\r\n\r\nProduct: ", 0), 0u) << report;
  EXPECT_TRUE(Contains(report, "Exception code: C00000FD\r\n")) << report;
  EXPECT_FALSE(Contains(report, "Read/write:")) << report;
  EXPECT_TRUE(Contains(report, "\r\nModules:\r\n")) << report;
  // The walk stops at its limit in the recursion.
  size_t stack = report.find("\r\nCall Stack:\r\n");
  ASSERT_NE(stack, std::string::npos) << report;
  int lines = 0;
  for (size_t at = stack + 15; (at = report.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 128) << report.substr(stack);
  ASSERT_TRUE(run.exited);
}

TEST_F(CrashTest, CodesWithoutAReportOrWithoutAName) {
  {
    SCOPED_TRACE("breakpoint: the system's affair");
    const std::wstring dir = *root_ + L"\\breakpoint";
    CrashRun run = Run(L"breakpoint", dir, Answer::kNone);
    EXPECT_FALSE(run.dialogSeen);
    EXPECT_FALSE(Contains(LoadBytes(LogPath(dir)), "INSTALLER CRASHED!"));
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(SystemTookOver(run)) << std::hex << run.exitCode;
  }
  {
    SCOPED_TRACE("a worker thread: the process ends at once");
    const std::wstring dir = *root_ + L"\\worker";
    CrashRun run = Run(L"worker", dir, Answer::kNone);
    EXPECT_FALSE(run.dialogSeen);
    EXPECT_FALSE(Contains(LoadBytes(LogPath(dir)), "INSTALLER CRASHED!"));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0xC0000005u);
    EXPECT_FALSE(SystemTookOver(run)) << std::hex << run.exitCode;
  }
  {
    SCOPED_TRACE("a code without a name");
    const std::wstring dir = *root_ + L"\\unnamed";
    CrashRun run = Run(L"unnamed", dir, Answer::kInform);
    ASSERT_TRUE(run.dialogSeen) << run.output;
    EXPECT_EQ(run.report.rfind("Exception: \r\n\r\nProduct: ", 0), 0u) << run.report;
    EXPECT_TRUE(Contains(run.report, "\r\nException code: C0000409\r\n")) << run.report;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0xC0000409u);
    // Nothing typed: the headers hold the internal line alone, the body
    // the report alone.
    ASSERT_TRUE(run.formSent);
    EXPECT_EQ(run.form["headers"], "X-Halvorn-Internal: 2\r\n");
    EXPECT_EQ(run.form["body"], run.report);
  }
}

}  // namespace
