/*
 * Turns a finished report and what the user typed into the texts of a form post. PrepareCrashForm
 * builds them, and CrashFormFields then only points at them, so it comes second. The form must
 * therefore outlive the post.
 */
#include "crash/crash_form.h"

#include "engine/install_log.h"

const char kCrashInternalHeader[] = "X-Halvorn-Internal: 2";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

String Trimmed(const char* text) {
  const char* end = text;
  while (*end) ++end;
  while (IsBlank(*text)) ++text;
  while (end > text && IsBlank(end[-1])) --end;
  // Text of nothing but blanks gives length 0: the loop above stops where end meets text.
  return String(text, int32_t(end - text));
}

}  // namespace

void PrepareCrashForm(const String& report, const String& email, const String& comments,
                      const char* programName, CrashForm& form) {
  // Cleared because AppendFormat adds to what is there; headers and body are assigned instead.
  form.subject.Clear();
  form.subject.AppendFormat("Exception - Installer %s: %s", kInstallerVersion, programName);
  form.headers = Trimmed(kCrashInternalHeader);
  // Each header line ends with its own line break, so the e-mail headers can follow with or
  // without this one.
  if (!form.headers.IsEmpty()) form.headers.Append("\r\n");
  form.body = report;
  if (!email.IsEmpty()) {
    form.headers.Append("X-Exception-Email: ");
    form.headers.Append(email);
    form.headers.Append("\r\nReply-To: ");
    form.headers.Append(email);
    form.headers.Append("\r\n");
    form.body.Append("\r\nEmail: ");
    form.body.Append(email);
    form.body.Append("\r\n");
  }
  if (!comments.IsEmpty()) {
    form.body.Append("\r\nComments:\r\n");
    form.body.Append(comments);
  }
}

void CrashFormFields(const CrashForm& form, const String& supportAddress, CrashFormField out[kCrashFormFields]) {
  out[0] = {"from", &supportAddress};
  out[1] = {"body", &form.body};
  out[2] = {"subject", &form.subject};
  out[3] = {"headers", &form.headers};
}
