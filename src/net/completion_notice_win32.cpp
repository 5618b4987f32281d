// The completion notification on Windows.
#include "net/completion_notice.h"

#include <windows.h>
#include <wininet.h>

#include "core/worker_threads.h"
#include "engine/setup_state.h"
#include "net/http_client.h"
#include "platform/system_library_win32.h"

namespace {

// These must match the library's exported signatures and calling convention exactly, as the
// compiler cannot check a function found by name.
typedef HINTERNET(WINAPI* OpenSession)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
typedef HINTERNET(WINAPI* OpenUrl)(HINTERNET, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD_PTR);
typedef BOOL(WINAPI* ReadUrl)(HINTERNET, LPVOID, DWORD, LPDWORD);
typedef BOOL(WINAPI* CloseHandleOf)(HINTERNET);
typedef BOOL(WINAPI* SetOption)(HINTERNET, DWORD, LPVOID, DWORD);

// A name the library lacks comes back as null, so the caller has to test the result before calling
// it.
template <typename F>
F Function(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// The Internet library, loaded from the system directory once per process:
// a system without it still notifies through the own client.
struct InternetLibrary {
  bool tried = false;
  HINTERNET session = nullptr;
  OpenUrl openUrl = nullptr;
  ReadUrl read = nullptr;  // the notification reads no body
  CloseHandleOf close = nullptr;
};
InternetLibrary gInternet;

const DWORD kTimeLimit = kNoticePhaseLimit;

bool SetUpInternetLibrary() {
  InternetLibrary& lib = gInternet;
  if (lib.tried) return lib.session != nullptr;
  lib.tried = true;
  LoadSystemLibrary(L"rasapi32.dll");  // dial-up support, where there is any
  HMODULE dll = LoadSystemLibrary(L"wininet.dll");
  if (!dll) return false;
  OpenSession open = Function<OpenSession>(dll, "InternetOpenW");
  SetOption set = Function<SetOption>(dll, "InternetSetOptionW");
  lib.openUrl = Function<OpenUrl>(dll, "InternetOpenUrlW");
  lib.read = Function<ReadUrl>(dll, "InternetReadFile");
  lib.close = Function<CloseHandleOf>(dll, "InternetCloseHandle");
  if (!open || !lib.openUrl || !lib.close) return false;
  lib.session = open(L"Parnassel Setup", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (lib.session && set) {
    DWORD limit = kTimeLimit;
    set(lib.session, INTERNET_OPTION_CONNECT_TIMEOUT, &limit, sizeof limit);
    set(lib.session, INTERNET_OPTION_SEND_TIMEOUT, &limit, sizeof limit);
    set(lib.session, INTERNET_OPTION_RECEIVE_TIMEOUT, &limit, sizeof limit);
  }
  return lib.session != nullptr;
}

// Needs a session, so Work calls it only when internetLibraryReady_ is set.
bool NotifyThroughLibrary(const String& url) {
  String wide;
  if (!ToWide(url.Data(), url.Length(), wide, kCodePageAnsi)) return false;
  const DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI;
  HINTERNET request = gInternet.openUrl(gInternet.session, reinterpret_cast<LPCWSTR>(wide.TextW()), nullptr, 0,
                                        flags, 0);
  // Opening the URL already sends the request, so the handle can be closed unread. Any handle
  // counts as success, even if the server answered with an error status.
  if (!request) return false;
  gInternet.close(request);
  return true;
}

}  // namespace

uint32_t NotificationSender::Work(void* self) {
  NotificationSender& sender = *static_cast<NotificationSender*>(self);
  // An http: address goes through the engine's own client, whose waits and
  // memory are bounded; the Internet library, which holds whatever header
  // lines a server sends, serves only the schemes the own client cannot.
  if (!sender.url_.StartsWith("http:")) {
    if (sender.internetLibraryReady_) NotifyThroughLibrary(sender.url_);
    return 0;
  }
  HttpRequest request;
  request.url = sender.url_;
  request.inactivityLimit = kNoticePhaseLimit;
  request.phaseLimit = kNoticePhaseLimit;
  SendHttpRequest(request);  // the answer does not matter
  return 0;
}

void NotificationSender::Start(SetupState& state, const String& url) {
  if (url.IsEmpty() || started_) return;
  started_ = true;
  internetLibraryReady_ = useInternetLibrary_ && SetUpInternetLibrary();

  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  selfPathW_.AssignW(reinterpret_cast<const wchar16*>(path));
  firewallEntry_ = firewall_.Authorise(selfPathW_, u"Parnassel Setup Installer");

  url_ = url;
  url_.Replace("%version%", state.DisplayVersion.Text());
  // A worker: a fault in it ends the process quietly instead of reporting
  // a crash of the installation.
  startTick_ = GetTickCount();
  thread_ = StartWorkerThread(Work, this);
  if (thread_) threadId_ = GetThreadId(static_cast<HANDLE>(thread_));
}

void NotificationSender::Finish() {
  // On the worker itself (a fatal error there ends in the exit routine)
  // waiting would never end; a worker still busy after the bound is left
  // to the end of the process.
  if (thread_ && GetCurrentThreadId() != threadId_) {
    const DWORD waited = GetTickCount() - startTick_;
    if (WaitForSingleObject(thread_, waited < kNoticeExitWait ? kNoticeExitWait - waited : 0) == WAIT_OBJECT_0) {
      CloseHandle(thread_);
      thread_ = nullptr;
    }
  }
  if (firewallEntry_) {
    firewallEntry_ = false;
    firewall_.Remove(selfPathW_);
  }
}

CompletionNotice& SystemCompletionNotice() {
  // The firewall object is complete before this one, hence destroyed after it, and the
  // destructor's Finish can still use it.
  static NotificationSender notice(SystemFirewallApps(), true);
  return notice;
}
