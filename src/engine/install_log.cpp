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

namespace {

bool OpensName(char c) { return c == ' ' || c == '"' || c == '\'' || c == '>' || c == '(' || c == '\t' || c == '\n'; }

}  // namespace

String ReadableLogText(const char* text, int32_t length) {
  String out;
  if (!text || length <= 0) return out;
  // A name the ANSI code page cannot hold stands in its `|` UTF-8 form: the
  // log shows the UTF-8 letters without the marker, every other name in the
  // code page, so each name reads in one encoding.
  int32_t from = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] != '|' || (i > 0 && !OpensName(text[i - 1])) || i + 1 >= length || text[i + 1] == ' ') continue;
    out.Append(text + from, i - from);
    from = i + 1;
  }
  out.Append(text + from, length - from);
  return out;
}

void LogText(const char* text) {
  if (text) LogText(String(text));
}

void LogText(const String& text) {
  if (!text.Contains('|')) {
    WriteInstallLogBytes(text.Data(), text.Length());
    return;
  }
  const String readable = ReadableLogText(text.Data(), text.Length());
  WriteInstallLogBytes(readable.Data(), readable.Length());
}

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
