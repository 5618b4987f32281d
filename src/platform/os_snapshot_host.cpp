// The host is no Windows: it stands in as a plain 64-bit Windows 10
// workstation, so that code asking about the system takes its everyday road.
#include "platform/os_version.h"

OsSnapshot ReadOsSnapshot() {
  OsSnapshot os;
  os.major = 10;
  os.minor = 0;
  os.build = 19045;
  os.platform = kPlatformNt;
  os.productType = kProductWorkstation;
  os.edition = 48;
  os.native64 = true;
  return os;
}
