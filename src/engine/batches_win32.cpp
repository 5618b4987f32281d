#include "engine/batches.h"

#include <windows.h>
#include <shellapi.h>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/installation_sequence.h"
#include "engine/reboot_ops.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "platform/folder_source.h"
#include "platform/ole_win32.h"

namespace {

// The strings hold 16-bit units, the size of wchar_t on Windows. This overload gives a writable
// buffer, which CreateProcessW needs for its command line.
wchar_t* W(String& s) { return reinterpret_cast<wchar_t*>(s.DataW()); }
const wchar_t* W(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

String Wide(const char* ascii) {
  String out;
  WidenLatin1(ascii, kToEnd, out);
  return out;
}

// The batch's own errors: caption "Error", the path and the system's text.
void ShowBatchError(SetupState& st, const char* format, const String& pathW, uint32_t error) {
  if (st.automaticMode) return;
  String text = Wide(format);
  text.ReplaceW(u"%s", pathW.TextW(), kReplaceFirstOnly);
  text.AppendW(SystemErrorTextW(error).TextW());
  HWND owner = static_cast<HWND>(st.progressWindow ? st.progressWindow : st.backgroundWindow);
  MessageBoxW(owner, W(text), L"Error", MB_OK | MB_ICONERROR);
}

bool WriteWholeFile(const String& pathW, const String& bytes) {
  HANDLE h = CreateFileW(W(pathW), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as a failure too. Empty bytes succeed and leave an empty file, which is
  // how the capture file is made.
  bool ok = WriteFile(h, bytes.Text(), DWORD(bytes.Length()), &written, nullptr) && written == DWORD(bytes.Length());
  DWORD error = GetLastError();
  CloseHandle(h);
  // Closing the handle may change the last error, which the callers read for their messages.
  SetLastError(error);
  return ok;
}

// The interpreter in quotes, " /c " and the batch file's short path, which
// needs no quotes of its own.
String BatchCommand(const String& batchW) {
  String command = Wide("\"");
  command.Append(CommandInterpreterW());
  command.AppendW(u"\" /c ");
  command.Append(ShortPathW(batchW.TextW()));
  return command;
}

// Waits in slices of 75 ms, so the installer's windows keep answering while the batch runs. Any
// result but a timeout ends the loop, a failed wait included.
void WaitPumping(HANDLE process) {
  while (WaitForSingleObject(process, 75) == WAIT_TIMEOUT) PumpMessages();
}

void LogCapture(const String& captureW, const char* captureName) {
  String output;
  LoadFileW(captureW.TextW(), output);
  String block = CapturedOutputBlock(captureName, output);
  if (!block.IsEmpty()) LogText(block);
  // A program the batch started may still hold the file open; it is then removed at the next
  // restart.
  if (!DeleteFileW(W(captureW))) DeleteAtRestartW(captureW.TextW());
}

}  // namespace

bool RunBatchCommands(SetupState& st, const String& commands, bool hidden, const char* captureName) {
  if (IsBlankBatch(commands)) return true;
  // Placed before the variable lines so that these are not echoed to the console or into the
  // capture.
  String preamble = Wide("@echo off\r\n");
  SetupVariableValues values(st, SystemFolderSource(), SystemVariableSystem());
  preamble.Append(BatchVariableLinesW(values));
  // With no one to press a key, a PAUSE would keep the installer waiting without end.
  const String script = BatchScriptText(preamble, st.automaticMode || hidden ? WithoutPauseLines(commands) : commands);

  // The installation folder may not exist yet, as before a first install. The folder chosen holds
  // the script and is also its current directory.
  const String folder = !st.installDirWide.IsEmpty() && DirectoryExistsW(st.installDirWide.TextW())
                            ? st.installDirWide
                            : SystemTempDirectoryW();
  const String batchW = JoinPathW(folder.TextW(), u"SETUPBAT.BAT");
  if (!WriteWholeFile(batchW, script)) {
    ShowBatchError(st, "Unable to create batch file \"%s\".\r\n\r\n", batchW, GetLastError());
    return false;
  }

  String command = BatchCommand(batchW);
  String captureW;
  if (captureName) {
    captureW = JoinPathW(folder.TextW(), u"ps_batch.log");
    // Created before its short path is asked for, because Windows gives short paths only for
    // existing files. The redirection takes standard output only.
    if (WriteWholeFile(captureW, String())) {
      command.AppendW(u" > ");
      command.Append(ShortPathW(captureW.TextW()));
    } else {
      LogTexts("Failed to create batch output capture file.  ", SystemErrorText(GetLastError()), "\r\n");
      // The batch still runs without a capture; the empty path tells the steps below that there is
      // nothing to log or delete.
      captureW = String();
    }
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (hidden) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  PROCESS_INFORMATION process = {};
  bool started = CreateProcessW(nullptr, W(command), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                                W(folder), &startup, &process);
  if (started) {
    CloseHandle(process.hThread);
    WaitPumping(process.hProcess);
    CloseHandle(process.hProcess);
    if (!captureW.IsEmpty()) LogCapture(captureW, captureName);
  } else {
    ShowBatchError(st, "Unable to launch batch file \"%s\".\r\n\r\n", batchW, GetLastError());
    if (!captureW.IsEmpty()) DeleteFileW(W(captureW));
  }
  // Not before the wait has ended: the interpreter reads a batch file piece by piece while running
  // it.
  DeleteFileW(W(batchW));
  return started;
}

bool RunHiddenBatch(const String& batchW) {
  String command = BatchCommand(batchW);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(nullptr, W(command), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup,
                     &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }
  // The shell may start it through extensions of its own, which are COM objects.
  OleReady();
  return INT_PTR(ShellExecuteW(nullptr, L"open", W(batchW), nullptr, nullptr, SW_HIDE)) > 32;
}

namespace {

struct NamedBatch {
  const String PackageSettings::*commands;
  String SetupState::*extra;  // the command line's addition, or null
  int hiddenFlag;
  int captureFlag;            // kFlags2*, or -1: never captured
  const char* captureName;
};

// Indexed by BatchKind, so the rows must stay in the order of the enumerators; a new kind needs
// its row at the same position.
const NamedBatch kBatches[] = {
    {&PackageSettings::preInstallBatch, &SetupState::preBatchExtra, kFlagHiddenPreBatch, kFlags2NamedPreBatch,
     "Pre-Installation Batch"},
    {&PackageSettings::upgradeBatch, nullptr, kFlagHiddenUpgradeBatch, kFlags2NamedUpgradeBatch, "Upgrade Batch"},
    {&PackageSettings::reinstallBatch, nullptr, kFlagHiddenReinstallBatch, kFlags2NamedReinstallBatch,
     "Reinstall Batch"},
    {&PackageSettings::postInstallBatch, &SetupState::postBatchExtra, kFlagHiddenPostBatch, kFlags2NamedPostBatch,
     "Post-Installation Batch"},
    {&PackageSettings::installExitBatch, &SetupState::exitBatchExtra, kFlagHiddenExitBatch, -1, nullptr},
    {&PackageSettings::UninstallBatch1, nullptr, kFlagHiddenUninstallBatch1, -1, nullptr},
    {&PackageSettings::UninstallBatch2, nullptr, kFlagHiddenUninstallBatch2, -1, nullptr},
};

}  // namespace

bool RunBatch(SetupState& st, BatchKind kind) {
  const NamedBatch& b = kBatches[kind];
  String commands = st.*b.commands;
  // Only the pre-install, post-install and exit batches have additions from the command line, and
  // these run after the package's own commands.
  if (b.extra) commands = JoinBatchCommands(commands, st.*b.extra);
  const bool hidden = HasFlag(st.ProductFlags, b.hiddenFlag);
  // The -1 has to be ruled out before the flag test, as it names no flag. The post-install batch,
  // for example, is captured as "Post-Installation Batch" only when kFlags2NamedPostBatch is set.
  const bool capture = b.captureFlag >= 0 && HasFlag(st.ProductFlags2, b.captureFlag);
  return RunBatchCommands(st, commands, hidden, capture ? b.captureName : nullptr);
}
