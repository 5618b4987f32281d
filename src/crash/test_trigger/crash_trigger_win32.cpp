/*
 * Wraps the product's completion notice and report sender for crash tests. Start raises the fault
 * that the environment names and never reaches the real notice, while Finish passes through. The
 * sender writes the form to a file first and posts it through the real sender only when a URL is
 * set.
 */
#include <windows.h>

#include "core/worker_threads.h"
#include "crash/test_trigger/crash_trigger.h"

namespace {

// Both volatiles matter: the compiler can neither assume the pointer is null nor drop the access,
// so the fault really happens.
volatile int* volatile gNowhere = nullptr;

// Deep enough for any stack: each level keeps its room alive.
__attribute__((noinline)) int Recurse(volatile int* depth) {
  // Used again after the recursive call, which therefore cannot become a jump that reuses one
  // frame. At 512 bytes a level, a 1 MB stack is gone before level 2048.
  volatile char room[512];
  room[0] = char(*depth);
  if (++*depth == 0) return 0;
  return Recurse(depth) + room[0];
}

uint32_t CrashingWorker(void*) {
  *gNowhere = 1;
  return 0;
}

// An unset or unknown kind falls through to the write fault.
void Crash() {
  char kind[32] = {};
  GetEnvironmentVariableA("PS_CRASH_TRIGGER", kind, sizeof kind);
  if (!lstrcmpA(kind, "read")) {
    volatile int value = *gNowhere;
    (void)value;
  } else if (!lstrcmpA(kind, "overflow")) {
    volatile int depth = 1;
    Recurse(&depth);
  } else if (!lstrcmpA(kind, "worker")) {
    HANDLE worker = StartWorkerThread(CrashingWorker, nullptr);
    WaitForSingleObject(worker, INFINITE);
  } else if (!lstrcmpA(kind, "breakpoint")) {
    DebugBreak();
  } else if (!lstrcmpA(kind, "unnamed")) {
    RaiseException(0xC0000409, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  } else {
    *gNowhere = 1;
  }
}

class Crashing : public CompletionNotice {
 public:
  explicit Crashing(CompletionNotice& real) : real_(real) {}
  void Start(SetupState&, const String&) override { Crash(); }
  void Finish() override { real_.Finish(); }

 private:
  CompletionNotice& real_;
};

void Put(HANDLE file, const char* name, const String& value) {
  String entry;
  // The length lets a reader take values that contain line breaks: "a", CR LF, "b" is announced as
  // 4.
  entry.AppendFormat("%s %d\r\n", name, int(value.Length()));
  entry.Append(value);
  entry.Append("\r\n");
  DWORD written = 0;
  WriteFile(file, entry.Data(), DWORD(entry.Length()), &written, nullptr);
}

class Recording : public CrashReportSender {
 public:
  explicit Recording(CrashReportSender& real) : real_(real) {}
  bool Send(const String& url, const CrashFormField* fields, int count) override {
    wchar_t path[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"PS_CRASH_FORM_FILE", path, MAX_PATH)) return false;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    Put(file, "url", url);
    for (int i = 0; i < count; ++i) Put(file, fields[i].name, *fields[i].value);
    CloseHandle(file);
    // The real post, to the test's own server.
    char postUrl[512] = {};
    if (!GetEnvironmentVariableA("PS_CRASH_POST_URL", postUrl, sizeof postUrl)) return true;
    return real_.Send(String(postUrl), fields, count);
  }

 private:
  CrashReportSender& real_;
};

}  // namespace

// The static is built on the first call; a different `real` passed later is ignored.
CrashReportSender& RecordingCrashReportSender(CrashReportSender& real) {
  static Recording sender(real);
  return sender;
}

CompletionNotice& CrashingNotice(CompletionNotice& real) {
  static Crashing notice(real);
  return notice;
}
