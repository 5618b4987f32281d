// The engine's entry point: everything that happens before the package is read.
#include <windows.h>

#include "common/exit_codes.h"
#include "core/char_class.h"
#include "core/fatal.h"
#include "core/memory.h"
#include "core/string.h"
#include "crash/crash_handler.h"
#include "engine/command_line.h"
#include "engine/engine_services.h"
#include "engine/exit.h"
#include "engine/install_log.h"
#include "engine/installation_sequence.h"
#include "engine/load_package.h"
#include "engine/message_box.h"
#include "engine/open_package.h"
#include "engine/setup_state.h"
#include "net/completion_notice.h"
#include "net/http_client.h"
#include "platform/ole_win32.h"
#include "ui/background_window.h"
#include "ui/wizard_pages.h"
#include "uninstall/self_removal.h"
#include "uninstall/uninstall_procedure.h"
#ifdef PS_CRASH_TEST_TRIGGER
#include "crash/test_trigger/crash_trigger.h"
#endif

namespace {

// Failure is ignored: the privilege only helps with files another user owns.
void EnableTakeOwnershipPrivilege() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES tp = {};
  if (LookupPrivilegeValueA(nullptr, "SeTakeOwnershipPrivilege", &tp.Privileges[0].Luid)) {
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}

// Every fatal error of the engine ends here: its text in the log copy, one
// box (none in automatic mode unless the package asks for error boxes), then
// the exit routine with the error's code.
void EngineFatalDisplay(const char* text) {
  NoteInLogCopy(String(text));
  ShowFatalBox(text);
  ExitInstaller(FatalExitCode());
}

void LoadIcons(HINSTANCE instance) {
  gSetup.largeIcon = LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
  gSetup.smallIcon = LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
}

[[noreturn]] void ShowUsageAndExit(const char* message) {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  String text;
  BuildUsageText(message, name, text);
  FatalWithCode(kExitCommandLine, "%s", text.Text());
}

[[noreturn]] void RunUninstallMode() {
  if (gSetup.uninstallProductName.Length() == 0) ShowUsageAndExit("Product name required");
  String notificationUrl;
  // Read while the product's entry is there: the uninstallation deletes it.
  const String uninstallerW = RecordedUninstallerW(gSetup.uninstallProductName);
  const int code = UninstallProduct(WizardPages(), gSetup.uninstallProductName, notificationUrl);
  if (code == kExitUninstalled || code == kExitRestartNeeded) {
    SetExitNotice(&SystemCompletionNotice());
    SystemCompletionNotice().Start(gSetup, notificationUrl);
    // A failed run keeps the uninstaller for a second attempt.
    StartSelfRemoval(gSetup, uninstallerW);
  }
  ExitInstaller(code);
}

// The running system's answers, with the background window shown between
// the settings' head and the rest.
class BackgroundLoadSystem : public LoadSystem {
 public:
  void CreateBackgroundWindow(SetupState& state) override { CreateBackground(state); }
  bool IsVistaOrLater() override { return SystemLoadSystem().IsVistaOrLater(); }
  bool DisableFsRedirection(SetupState& state) override { return SystemLoadSystem().DisableFsRedirection(state); }
  FolderSource& Folders() override { return SystemLoadSystem().Folders(); }
};

// Who made this engine, for its crash reports: set when the engine is built.
const CrashIdentity kCrashIdentity = {PS_ORGANIZATION_NAME, PS_SUPPORT_ADDRESS, PS_REPORT_FORM_URL};

// A crash report goes out as one multipart form through the engine's own
// HTTP client; the answer's body is not kept.
class PostedCrashReports : public CrashReportSender {
 public:
  bool Send(const String& url, const CrashFormField* fields, int count) override {
    const int kMaxFields = 15;
    FormField form[kMaxFields + 1] = {};
    if (count > kMaxFields) count = kMaxFields;
    for (int i = 0; i < count; ++i) form[i] = {fields[i].name, fields[i].value->Text()};
    HttpRequest request;
    request.url = url;
    request.flags = kHttpPost;
    BuildFormBody(request.extraHeaders, form);
    return HttpSucceeded(SendHttpRequest(request));
  }
};
PostedCrashReports gCrashReportSender;

CrashReportSender& CrashSender() {
#ifdef PS_CRASH_TEST_TRIGGER
  return RecordingCrashReportSender(gCrashReportSender);
#else
  return gCrashReportSender;
#endif
}

CompletionNotice& Notice() {
#ifdef PS_CRASH_TEST_TRIGGER
  return CrashingNotice(SystemCompletionNotice());
#else
  return SystemCompletionNotice();
#endif
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  InitCharFunctions();
  ConnectEngineServices();
  gSetup.engineTitle = kEngineTitle;
  WidenLatin1(kEngineTitle, kToEnd, gSetup.engineTitleWide);
  SetFatalApplicationName(kEngineTitle);
  // An internal fault or running out of memory is a failure, never the code
  // of a completed installation.
  SetDefaultFatalExitCode(kExitFailed);
  InstallDefaultFatalDisplays();
  SetOutOfMemoryAdvice("Make sure the hard drive is not full.");
  InstallInstallerCrashHandler(kCrashIdentity, CrashSender());
  EnableTakeOwnershipPrivilege();
  SetFatalDisplay(EngineFatalDisplay);
  gSetup.instance = instance;
  LoadIcons(instance);

  String usageMessage;
  // The UTF-16 line: a folder outside the ANSI code page arrives whole.
  const wchar16* options = SkipProgramName(reinterpret_cast<const wchar16*>(GetCommandLineW()));
  if (!ParseCommandLineW(options, gSetup, usageMessage)) ShowUsageAndExit(usageMessage.Text());
  // An uninstallation brings OLE up only for a step that makes COM calls.
  if (gSetup.uninstallMode) RunUninstallMode();
  OleReady();
  SetExitNotice(&Notice());
  BackgroundLoadSystem loadSystem;
  OpenPackage(gSetup, loadSystem);
  RunInstallation(WizardPages(), Notice());
}
