// The firewall's authorised applications through the Windows Firewall
// manager. Windows versions without it (and Wine, whose manager refuses the
// change) answer false, and the notification goes ahead all the same.
#include <windows.h>
#include <netfw.h>
#include <oleauto.h>

#include "net/completion_notice.h"

namespace {

// Only the four identifiers the calls need (the system header's definitions
// would bring every one of the firewall's).
const GUID kManagerClass = {0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
const GUID kManager = {0xf7898af5, 0xcac4, 0x4632, {0xa2, 0xec, 0xda, 0x06, 0xe5, 0x11, 0x1a, 0xf2}};
const GUID kApplicationClass = {0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};
const GUID kApplication = {0xb5e64ffa, 0xc2c5, 0x444e, {0xa3, 0x01, 0xfb, 0x5e, 0x00, 0x01, 0x80, 0x50}};

// The current profile's list of authorised applications, or null.
INetFwAuthorizedApplications* AuthorisedApplications() {
  INetFwMgr* manager = nullptr;
  if (FAILED(CoCreateInstance(kManagerClass, nullptr, CLSCTX_INPROC_SERVER, kManager,
                              reinterpret_cast<void**>(&manager))))
    return nullptr;
  INetFwPolicy* policy = nullptr;
  INetFwProfile* profile = nullptr;
  INetFwAuthorizedApplications* apps = nullptr;
  if (SUCCEEDED(manager->get_LocalPolicy(&policy))) {
    if (SUCCEEDED(policy->get_CurrentProfile(&profile))) {
      if (FAILED(profile->get_AuthorizedApplications(&apps))) apps = nullptr;
      profile->Release();
    }
    policy->Release();
  }
  manager->Release();
  return apps;
}

class SystemFirewall : public FirewallApps {
 public:
  bool Authorise(const String& imagePathW, const wchar16* nameW) override {
    INetFwAuthorizedApplications* apps = AuthorisedApplications();
    if (!apps) return false;
    INetFwAuthorizedApplication* app = nullptr;
    bool added = false;
    if (SUCCEEDED(CoCreateInstance(kApplicationClass, nullptr, CLSCTX_INPROC_SERVER, kApplication, reinterpret_cast<void**>(&app)))) {
      BSTR path = SysAllocString(reinterpret_cast<const OLECHAR*>(imagePathW.TextW()));
      BSTR name = SysAllocString(reinterpret_cast<const OLECHAR*>(nameW));
      added = path && name && SUCCEEDED(app->put_ProcessImageFileName(path)) && SUCCEEDED(app->put_Name(name)) &&
              SUCCEEDED(app->put_Enabled(VARIANT_TRUE)) && SUCCEEDED(apps->Add(app));
      SysFreeString(path);
      SysFreeString(name);
      app->Release();
    }
    apps->Release();
    return added;
  }

  void Remove(const String& imagePathW) override {
    INetFwAuthorizedApplications* apps = AuthorisedApplications();
    if (!apps) return;
    BSTR path = SysAllocString(reinterpret_cast<const OLECHAR*>(imagePathW.TextW()));
    if (path) apps->Remove(path);
    SysFreeString(path);
    apps->Release();
  }
};

}  // namespace

FirewallApps& SystemFirewallApps() {
  static SystemFirewall firewall;
  return firewall;
}
