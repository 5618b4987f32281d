// The running log's appends and the failure summary.
#include "engine/install_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

const char kInstallLogName[] = "Install.LOG";
const char kInstallLogSeparator[] = "\r\n\r\n**********************************************\r\n";
const char kInstallerVersion[] = "28.0.3";
const char kLogOk[] = "OK\r\n";
const char kLogFailed[] = "FAILED\r\n";
const char kLogFailedBang[] = "FAILED!\r\n";
const char kFailureSummaryTitle[] = "*** FAILURE SUMMARY ***\r\n";

// A local static is built on first use, so the log can be used at any point of the startup. The
// append functions, the summary and the platform part share this one object.
InstallLog& CurrentInstallLog() {
  static InstallLog log;
  return log;
}

void LogText(const char* text) {
  if (text) WriteInstallLogBytes(text, int32_t(strlen(text)));
}

void LogText(const String& text) { WriteInstallLogBytes(text.Data(), text.Length()); }

void LogFormat(const char* format, ...) {
  // Leaves before any formatting when the log is closed, since the text would be lost anyway.
  if (!format || !IsInstallLogOpen()) return;
  String text;
  va_list args;
  va_start(args, format);
  AppendFormatV(text, format, args);
  va_end(args);
  LogText(text);
}

void LogOk() { LogText(kLogOk); }
void LogFailed() { LogText(kLogFailed); }

String FailedCodeText(int32_t code, const char* errorText) {
  String text;
  // Code 5 with "Access denied" gives "FAILED code 5: Access denied" and an empty line. A null
  // text becomes an empty one, because %s must not receive null.
  text.AppendFormat("FAILED code %d: %s\r\n\r\n", int(code), errorText ? errorText : "");
  return text;
}

void LogFailedCode(int32_t code, const char* errorText) { LogText(FailedCodeText(code, errorText)); }

void AddFailure(const char* text) {
  // The summary lives in memory and grows even while the log is closed. Any text added here makes
  // the installation count as failed.
  if (text) CurrentInstallLog().failureSummary.Append(text);
}

void AddFailure(const String& text) { CurrentInstallLog().failureSummary.Append(text); }

void AddFailureFormat(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  AppendFormatV(CurrentInstallLog().failureSummary, format, args);
  va_end(args);
}

const String& FailureSummary() { return CurrentInstallLog().failureSummary; }
