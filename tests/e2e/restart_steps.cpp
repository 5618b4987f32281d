// The Windows side of the restart test (restart_test.sh runs it in a Wine
// prefix of its own): BeforeRestart installs while this process holds the
// target open without sharing, and again into a second folder after letting
// go; AfterRestart looks at what the restart did. The prefix is private, so
// the folders are fixed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "message_box_probe.h"
#include "test_files.h"

namespace {

const std::wstring kRoot = L"C:\\ps-restart";
const std::wstring kReplaced = kRoot + L"\\replaced";  // held during its only installation
const std::wstring kStale = kRoot + L"\\stale";        // held, then installed again
const std::string kOldContent = "Old content, in use.\r\n";
const std::string kEdited = "Edited after the second installation.\r\n";

std::string NewContent() { return LoadBytes(WinePath(PS_RESTART_PROJECT_DIR) + L"\\data\\held.txt"); }

std::vector<std::wstring> TemporaryFiles(const std::wstring& dir) {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((dir + L"\\VKT*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do found.push_back(dir + L"\\" + data.cFileName);
  while (FindNextFileW(h, &data));
  FindClose(h);
  return found;
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(towlower(c));
  return s;
}

std::wstring StripPrefix(const std::wstring& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == L'\\' || s[i] == L'?' || s[i] == L'!')) ++i;
  return s.substr(i);
}

// The system's pending rename list as (source, destination) pairs, prefixes
// removed, lower case.
std::vector<std::pair<std::wstring, std::wstring>> PendingRenames() {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key))
    return pairs;
  DWORD type = 0, size = 0;
  if (!RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) && size) {
    std::vector<wchar_t> text(size / 2 + 2, 0);
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    std::vector<std::wstring> items;
    for (const wchar_t* p = text.data(); p < text.data() + size / 2; p += wcslen(p) + 1) items.push_back(p);
    // A multi-string ends with an empty string, which is no source.
    for (size_t i = 0; i + 1 < items.size(); i += 2)
      pairs.emplace_back(Lower(StripPrefix(items[i])), Lower(StripPrefix(items[i + 1])));
  }
  RegCloseKey(key);
  return pairs;
}

bool MovePendingFor(const std::wstring& destination, std::wstring* source = nullptr) {
  for (const auto& pair : PendingRenames())
    if (pair.second == Lower(destination)) {
      if (source) *source = pair.first;
      return true;
    }
  return false;
}

struct InstallerRun {
  long exitCode = -1;
  std::vector<std::string> boxes;  // texts of the message boxes, each answered "No"
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(hwnd, cls, 16);
  if (pid != found->first || !IsWindowVisible(hwnd) || lstrcmpW(cls, L"#32770")) return TRUE;
  found->second = hwnd;
  return FALSE;
}

// The message of a box: its static control 0xFFFF.
std::string BoxText(HWND box) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  return ToUtf8(text);
}

InstallerRun RunSilently(const std::wstring& installer, const std::wstring& dir) {
  InstallerRun run;
  std::wstring line = L"\"" + installer + L"\" /a /d:\"" + dir + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return run;
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
    if (GetTickCount() - start > 60000) {
      TerminateProcess(pi.hProcess, 99);
      break;
    }
    std::pair<DWORD, HWND> found(pi.dwProcessId, nullptr);
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&found));
    if (!found.second) continue;
    run.boxes.push_back(BoxText(found.second));
    PostMessageW(found.second, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    Sleep(200);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  run.exitCode = long(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

// Runs the installer into `dir` while this process holds dir\held.txt open
// without sharing.
InstallerRun RunHolding(const std::wstring& installer, const std::wstring& dir) {
  HANDLE held = CreateFileW((dir + L"\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(held, INVALID_HANDLE_VALUE);
  InstallerRun run = RunSilently(installer, dir);
  CloseHandle(held);
  return run;
}

// The last section of Install.LOG (a second installation appends one).
std::string LastLog(const std::wstring& dir) {
  std::string log = LoadBytes(dir + L"\\Install.LOG");
  size_t at = log.rfind(std::string(46, '*') + "\r\n");
  return at == std::string::npos ? log : log.substr(at + 48);
}

const char kRestartQuestion[] =
    "The computer must be restarted to complete the installation of Restart Test. Restart now?";

TEST(RestartTest, BeforeRestart) {
  CreateDirectoryW(kRoot.c_str(), nullptr);
  const std::wstring installer = kRoot + L"\\restart-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(PS_RESTART_PROJECT) +
                     L"\" -o \"" + installer + L"\" --engine \"" + EnginePath() + L"\""),
            0);
  for (const std::wstring& dir : {kReplaced, kStale}) {
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr)) << "run this in a fresh prefix";
    PutText(dir + L"\\held.txt", kOldContent);
  }

  // In use: the new content waits in a VKT file beside the target.
  InstallerRun run = RunHolding(installer, kReplaced);
  EXPECT_EQ(run.exitCode, 1);
  // The restart mark makes the installer ask (the package asks also in
  // automatic mode rather than restart unasked); the answer is no.
  EXPECT_EQ(run.boxes, std::vector<std::string>{kRestartQuestion});
  const std::wstring target = kReplaced + L"\\held.txt";
  EXPECT_EQ(LoadBytes(target), kOldContent);
  EXPECT_EQ(LoadBytes(kReplaced + L"\\free.txt"), "A file nobody holds.\r\n");
  const std::vector<std::wstring> temporary = TemporaryFiles(kReplaced);
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_EQ(LoadBytes(temporary[0]), NewContent());
  wchar_t shortName[MAX_PATH] = {};
  GetShortPathNameW(temporary[0].c_str(), shortName, MAX_PATH);
  std::wstring source;
  ASSERT_TRUE(MovePendingFor(target, &source));
  EXPECT_EQ(source, Lower(shortName));

  // The report goes to the log, not to a failure summary.
  const std::string log = LastLog(kReplaced);
  const std::string report = "\r\nThis file could not be written: " + Ansi(target) + "\r\n" +
                             ErrorText(ERROR_SHARING_VIOLATION) + "\r\n\r\n\"" + Ansi(target) +
                             "\" was successfully registered for replacement.\r\nTemporary file is \"" +
                             Ansi(shortName) + "\"\r\nReboot will be required.\r\n\r\n";
  EXPECT_NE(log.find(report), std::string::npos) << log;
  EXPECT_EQ(log.find("held.txt >>> "), std::string::npos) << log;
  EXPECT_NE(log.find("free.txt >>> " + Ansi(kReplaced) + "\\free.txt\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("*** FAILURE SUMMARY ***"), std::string::npos) << log;

  // Held once, then installed again: the second installation writes the
  // file and drops the stale move with its VKT file.
  const std::wstring staleTarget = kStale + L"\\held.txt";
  EXPECT_EQ(RunHolding(installer, kStale).boxes.size(), 1u);
  ASSERT_TRUE(MovePendingFor(staleTarget));
  ASSERT_EQ(TemporaryFiles(kStale).size(), 1u);
  run = RunSilently(installer, kStale);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(LoadBytes(staleTarget), NewContent());
  EXPECT_FALSE(MovePendingFor(staleTarget));
  EXPECT_TRUE(TemporaryFiles(kStale).empty());
  EXPECT_TRUE(MovePendingFor(target)) << "the other folder's move is not stale";
  const std::string second = LastLog(kStale);
  EXPECT_NE(second.find("\r\n\r\nheld.txt >>> " + Ansi(staleTarget) + "\r\n"), std::string::npos) << second;
  EXPECT_NE(second.find("File \"" + Ansi(staleTarget) + "\" was removed from the list of pending moves.\r\n"),
            std::string::npos)
      << second;
  // A restart must not bring the dropped move back.
  PutText(staleTarget, kEdited);
}

TEST(RestartTest, AfterRestart) {
  EXPECT_EQ(LoadBytes(kReplaced + L"\\held.txt"), NewContent());
  EXPECT_TRUE(TemporaryFiles(kReplaced).empty());
  EXPECT_EQ(LoadBytes(kStale + L"\\held.txt"), kEdited);
  EXPECT_FALSE(MovePendingFor(kReplaced + L"\\held.txt"));
}

}  // namespace
