/*
 * Undoes the file-system redirection change and starts what the package and the user asked for
 * once the files are in place. Commands go through CreateProcessW, and a failed start is appended
 * to Install.LOG; documents go to the shell, and their outcome is not examined. Nothing waits for
 * a started program, so the launches may overlap. The choices made by the user are read from the
 * state and must be set before the launches.
 */
#include "engine/installation_end.h"

#include <windows.h>
#include <shellapi.h>

#include "core/file_system.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "platform/relative_path.h"

namespace {

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }
wchar_t* AsWinMutable(String& s) { return reinterpret_cast<wchar_t*>(s.DataW()); }

// Starts a command line; false with the system's error text.
bool StartCommand(const String& commandW, const String& directoryW, String& errorText) {
  String line = commandW;  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, AsWinMutable(line), nullptr, nullptr, FALSE, 0, nullptr,
                      directoryW.IsEmpty() ? nullptr : AsWin(directoryW), &startup, &process)) {
    errorText = SystemErrorText(GetLastError());
    return false;
  }
  // Closing the handles does not end the new process; it only gives up this process's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void LogLaunchFailure(SetupState& state, const char* what, const String& command, const String& errorText) {
  String line(what);
  line.Append(command);
  line.Append("\r\n");
  line.Append(errorText);
  line.Append("\r\n");
  // Writes to Install.LOG itself, so the line is kept even when the temporary log is already
  // closed.
  AppendToInstallLogFile(state, line);
}

// A document of the Summary page: variables, then resolved against installDir.
void OpenDocument(SetupState& state, const String& document) {
  String path = document;
  // Variables are expanded first, since one of them may supply the start of the path that is then
  // resolved.
  ExpandVariables(path);
  ResolveRelativePath(path, state.installDir, false);
  ShellExecuteW(nullptr, L"open", AsWin(WidePath(path)), nullptr, AsWin(state.installDirWide), SW_SHOWNORMAL);
}

}  // namespace

void RestoreFsRedirection(SetupState& state) {
  // There is something to put back only for the 64-bit product, and only if switching the
  // redirection off succeeded.
  if (state.Bitness != 1 || state.fsRedirectionFailed) return;
  typedef BOOL(WINAPI * Revert)(PVOID);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Looked up at run time, so the program also starts on a Windows whose kernel32.dll lacks the
  // function; the step is then skipped.
  Revert revert = kernel ? reinterpret_cast<Revert>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")))
                         : nullptr;
  if (revert) revert(state.fsRedirectionOldValue);
}

void LaunchAfterInstallation(SetupState& state) {
  // The first command below is started without a directory of its own and inherits this one.
  SetCurrentDirectoryW(AsWin(state.installDirWide));
  String errorText;
  // This command needs an empty failure summary; the launches further down depend on the user's
  // choices instead.
  if (FailureSummary().IsEmpty() && !state.runAfterInstall.IsEmpty()) {
    String commandW;
    // The command is converted from the ANSI code page and run as it stands, while launchOnExit
    // below has its variables expanded first.
    ToWide(state.runAfterInstall.Text(), kToEnd, commandW, kCodePageAnsi);
    if (!StartCommand(commandW, String(), errorText))
      LogLaunchFailure(state, "Failed to launch command: ", state.runAfterInstall, errorText);
  }
  if (state.openFirstChosen && !state.openOnExit1.IsEmpty()) OpenDocument(state, state.openOnExit1);
  if (state.launchChosen && !state.launchOnExit.IsEmpty()) {
    String command = state.launchOnExit;
    ExpandVariables(command);
    if (!StartCommand(WidePath(command), state.installDirWide, errorText))
      LogLaunchFailure(state, "Failed to launch app: ", command, errorText);
  }
  if (state.showLogChosen) ShowInstallLog();
  if (state.openSecondChosen && !state.openOnExit2.IsEmpty()) OpenDocument(state, state.openOnExit2);
}
