// The form in which a crash report goes to the maker's form-mail endpoint,
// and the sender that posts it. The sender lives above this folder (the
// network client); the entry point hands one in.
#pragma once
#include "core/string.h"

// The engine's identity for crash reports: fixed when the engine is built,
// never taken from a package.
struct CrashIdentity {
  const char* organizationName;  // shown in the apology
  const char* supportAddress;    // the form's sender; empty disables "Inform Us"
  const char* reportFormUrl;     // empty: nothing is ever sent
};

extern const char kCrashInternalHeader[];  // "X-Halvorn-Internal: 2"

struct CrashFormField {
  const char* name;
  const String* value;
};

class CrashReportSender {
 public:
  // Posts the fields, in this order, as one multipart form body to `url`
  // with the engine's own HTTP client (sockets started once per process,
  // POST, the answer's body read and dropped); true when the server took
  // it. Runs on the crashed thread, under the wait cursor. The crash
  // handler tells the user when it did not.
  virtual bool Send(const String& url, const CrashFormField* fields, int count) = 0;

 protected:
  ~CrashReportSender() {}
};

struct CrashForm {
  String subject;
  String headers;
  String body;  // the report, with the user's e-mail address and comments
};

// `programName` is the engine's file name without its folder.
void PrepareCrashForm(const String& report, const String& email, const String& comments,
                      const char* programName, CrashForm& form);

// The fields in the order the endpoint reads them: from, body, subject,
// headers. The texts stay owned by `form` and `supportAddress`.
const int kCrashFormFields = 4;
void CrashFormFields(const CrashForm& form, const String& supportAddress, CrashFormField out[kCrashFormFields]);
