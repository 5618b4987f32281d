// The installation log and the failure summary. While an installation runs,
// every step appends to the log (a temporary file, opened with the progress
// window) and, for failures the user must hear about, to the failure summary.
// At the end both go into Install.LOG in the uninstall data folder.
//
// The texts are portable; the file work is in install_log_file_win32.cpp (the
// host's stand-in, install_log_file_host.cpp, works on plain stdio files).
#pragma once
#include "core/fatal.h"
#include "core/string.h"
#include "core/types.h"

class DateTime;
struct SetupState;

struct InstallLog {
  void* temporary = nullptr;  // the open temporary copy (platform's handle), or null
  String failureSummary;      // empty: the installation succeeded
  bool showLog = false;       // the user asked to see Install.LOG
  String keptW;               // the temporary log, kept when Install.LOG could not take it
};

// The process's log.
InstallLog& CurrentInstallLog();

// Fixed texts of the log.
extern const char kInstallLogName[];       // "Install.LOG"
extern const char kInstallLogSeparator[];  // CR LF CR LF, 46 asterisks, CR LF
extern const char kInstallerVersion[];     // "28.0.3"
extern const char kLogOk[];                // "OK\r\n"
extern const char kLogFailed[];            // "FAILED\r\n"
extern const char kLogFailedBang[];        // "FAILED!\r\n"
extern const char kFailureSummaryTitle[];  // "*** FAILURE SUMMARY ***\r\n"

// --- The running log. Text appended while the log is closed is lost.

// Opens the log on a new temporary file in the system's temporary folder
// (closing and deleting an earlier one first).
bool OpenInstallLog();
bool IsInstallLogOpen();
// Closes the log and deletes its temporary file; harmless when closed. The
// exit routine calls it.
void CloseInstallLog();

// Every `|` that marks a UTF-8 name (after a blank, a quote, ">" or "(",
// before a character that is not a blank) is dropped.
String ReadableLogText(const char* text, int32_t length);
void LogText(const char* text);
void LogText(const String& text);
// Several texts in a row (const char* or String), written at once.
template <typename... Parts>
void LogTexts(const Parts&... parts);
void LogFormat(const char* format, ...) PS_PRINTF(1, 2);
// The outcomes that close an action line.
void LogOk();
void LogFailed();
// "FAILED code %d: %s\r\n\r\n".
void LogFailedCode(int32_t code, const char* errorText);
String FailedCodeText(int32_t code, const char* errorText);

// --- The failure summary. Entries end in CR LF, most in two.
void AddFailure(const char* text);
void AddFailure(const String& text);
void AddFailureFormat(const char* format, ...) PS_PRINTF(1, 2);
// Several texts in a row (const char* or String) as one entry.
template <typename... Parts>
void AddFailureTexts(const Parts&... parts) {
  String all;
  (all.Append(parts), ...);
  AddFailure(all);
}
const String& FailureSummary();

// --- The end of an installation.

// What FinishInstallation may show; the sequence hands in its own.
struct InstallLogUi {
  // The Summary page after a successful installation.
  void (*showSummaryPage)(SetupState& state);
  // The final message box with the information icon (UTF-16 texts).
  void (*showFinalMessage)(const String& textW, const String& captionW);
  // A yes/no question (UTF-16 texts); true for yes.
  bool (*askYesNo)(const String& textW, const String& captionW);
};
// Shows nothing, and the question answers no, as in automatic mode.
InstallLogUi SilentInstallLogUi();

// Shows the outcome, writes Install.LOG (when kFlagAlwaysWriteLog is set or
// the summary holds failures), offers the log when there were failures, then
// closes and deletes the temporary log. `interact` false shows nothing.
void FinishInstallation(const String& summary, bool isReinstall, bool interact, const InstallLogUi& ui);
// The same for a given state and clock reading.
void FinishInstallationAt(SetupState& state, const String& summary, bool isReinstall, bool interact,
                          const DateTime& now, const InstallLogUi& ui = SilentInstallLogUi());
// Opens Install.LOG with the program associated with its type, else with
// Notepad. False when neither could be started.
bool ShowInstallLog();
// Appends a text to Install.LOG after the installation (creating the file),
// trying up to 100 times, 10 ms apart, while another process holds it.
bool AppendToInstallLogFile(SetupState& state, const String& text);

// --- The texts of Install.LOG (portable; used by the functions above).

// Install.LOG in the uninstall data folder, UTF-16.
String InstallLogPathW(const SetupState& state);
// The header lines, up to and including the empty line after the system's
// name. The separator is not part of it.
String InstallLogHeader(SetupState& state, bool isReinstall, const DateTime& when);
// What follows the log: CR LF, then the titled summary, or
// kMsgSummarySubtitle and CR LF.
String InstallLogTail(SetupState& state, const String& summary);
// kMsgFailuresQuestion with the log's path in place of its %s (UTF-16).
String ShowLogQuestion(SetupState& state, const String& logPathW);

// --- Platform part (install_log_file_*.cpp).

// Writes bytes to the open temporary log; false when closed or failing.
bool WriteInstallLogBytes(const char* bytes, int32_t length);
// Appends one record to Install.LOG at `pathW` (creating it): the separator
// when the file already holds text, the header, the temporary log's whole
// content, the tail. False when the file cannot be opened or the record
// cannot be written whole; the file is then left as it was.
bool AppendInstallLogRecord(const wchar16* pathW, const String& header, const String& tail);
// Appends `tail` to the temporary log and closes it without deleting it, so
// that a summary Install.LOG could not take is not lost. Returns its path
// (UTF-16), or nothing when no temporary log is open.
String KeepInstallLog(const String& tail);
// Opens a file with the shell, in `directoryW` (may be empty); on failure
// starts `fallbackCommandW`. False when neither started.
bool OpenForUser(const String& pathW, const String& directoryW, const String& fallbackCommandW);
// Appends bytes to a file, creating it; retries while it is locked.
bool AppendToFileRetrying(const wchar16* pathW, const String& bytes, int tries, uint32_t waitMs);

template <typename... Parts>
void LogTexts(const Parts&... parts) {
  String all;
  (all.Append(parts), ...);
  LogText(all);
}

// --- The copy of the log that the command line asks for (/l:"file").
// It holds what Install.LOG gets from this run, also when the run ends before
// Install.LOG is written or where Install.LOG is not kept, then the texts that
// nobody saw (a fatal error, a box not shown in automatic mode) and the exit
// code. Install.LOG itself is not changed by it.

// Writes the record (header, the running log, tail) as the copy's start,
// replacing what the file held; nothing without a copy asked for.
void WriteLogCopyRecord(SetupState& state, const String& header, const String& tail);
// A text for the copy's end (8-bit, in the ANSI code page).
void NoteInLogCopy(const String& text);
// Ends the copy: the record of the run so far when none was written, the
// noted texts and "Exit code: N". Called by the exit routine.
void FinishLogCopy(SetupState& state, int exitCode, const DateTime& now);
// Platform part: empties (or creates) the file; false when it cannot.
bool StartLogCopyFile(const wchar16* pathW);
