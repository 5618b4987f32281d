// The batches of an installation and an uninstallation, run in the command
// interpreter: the installer's variables come first as SET lines, the
// package's commands follow, and the output may go into the log.
#pragma once
#include "core/string.h"

struct SetupState;

enum BatchKind : int {
  kBatchPreInstall,
  kBatchUpgrade,
  kBatchReinstall,
  kBatchPostInstall,
  kBatchInstallExit,
  // Their commands are state.UninstallBatch1 and 2, which the uninstaller
  // takes from the uninstall key.
  kBatchUninstall1,
  kBatchUninstall2,
};

// Runs one of the named batches with its commands (and the command line's
// additions), its hidden flag and its capture name.
bool RunBatch(SetupState& state, BatchKind kind);
// One batch: true when it was started or had nothing to run; false when its
// file could not be written or the interpreter not started (the user was
// told, unless silent). The script's own exit code is not looked at.
// `captureName` null: the output is not captured.
bool RunBatchCommands(SetupState& state, const String& commands, bool hidden, const char* captureName);
// A batch file that must outlive the engine: started in the interpreter as a
// new console without a window, not waited for; when no process can be made,
// opened through the shell, hidden. True when it started.
bool RunHiddenBatch(const String& batchW);

// ---- The texts (portable).

// Only spaces, tabs and line breaks, or nothing.
bool IsBlankBatch(const String& commands);
// The package's commands, a line break when they lack one, then `extra`.
String JoinBatchCommands(const String& packageCommands, const String& extra);
// Drops every line that is PAUSE (any case, blanks and one "@" around it).
String WithoutPauseLines(const String& commands);
// The first line of every batch the engine writes: UTF-8 from here on.
extern const char kBatchCodePageLine[];
// kBatchCodePageLine, the UTF-16 preamble in UTF-8, the 8-bit commands; every
// lone LF and LF CR made CR LF, and a CR LF at the end.
String BatchScriptText(const String& preambleW, const String& commands);
// The log block of a captured output: "" when it holds nothing but blanks.
String CapturedOutputBlock(const char* captureName, const String& output);
