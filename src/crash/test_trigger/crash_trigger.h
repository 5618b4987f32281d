// Test builds only: a completion notice that crashes the installer at the
// point where it would start the notification, after the files, the
// uninstall data and the log are in place. PS_CRASH_TRIGGER in the
// environment names the fault: write, read, overflow, worker, breakpoint,
// unnamed. Never linked into the product.
#pragma once
#include "crash/crash_form.h"
#include "engine/installer_pages.h"

CompletionNotice& CrashingNotice(CompletionNotice& real);

// A sender that writes the form into the file that PS_CRASH_FORM_FILE names
// instead of posting it: for each field its name, a space, the length of
// its value, CR LF, the value and CR LF; the URL first, as field "url".
// With PS_CRASH_POST_URL set, the form then goes to that address through
// `real`, the product's sender.
CrashReportSender& RecordingCrashReportSender(CrashReportSender& real);
