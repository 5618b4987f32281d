#include "engine/engine_services.h"

#include "core/file_system.h"
#include "engine/install_log.h"
#include "engine/reboot_ops.h"
#include "engine/variables.h"

namespace {

void LogLine(const char* text) { LogText(text); }
void ReportFailure(const char* text) { AddFailure(text); }
void ExpandRebootText(String& text) { ExpandVariables(text); }

}  // namespace

void ConnectEngineServices() {
  RebootHooks reboot = CurrentRebootHooks();
  reboot.log = LogLine;
  reboot.failure = ReportFailure;
  reboot.expandVariables = ExpandRebootText;
  SetRebootHooks(reboot);

  SetDeleteAtRestartFunction(DeleteAtRestartW);
}
