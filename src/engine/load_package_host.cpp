/*
 * Supplies the SystemLoadSystem of a host without redirection: switching it off reports success,
 * so ApplyRest does not record a failure, while version and folders come from the platform layer.
 */
#include "engine/load_package.h"
#include "platform/folder_source.h"
#include "platform/os_version.h"

namespace {

// The host has no file-system redirection and no windows.
class HostSystem : public LoadSystem {
 public:
  void CreateBackgroundWindow(SetupState&) override {}
  bool IsVistaOrLater() override { return OsIsNt6OrLater(CurrentOs()); }
  bool DisableFsRedirection(SetupState&) override { return true; }
  FolderSource& Folders() override { return SystemFolderSource(); }
};

}  // namespace

LoadSystem& SystemLoadSystem() {
  static HostSystem system;
  return system;
}
