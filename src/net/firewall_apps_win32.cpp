// The firewall's authorised applications through the Windows Firewall
// manager. Windows versions without it (and Wine, whose manager refuses the
// change) answer false, and the notification goes ahead all the same.
#include <windows.h>
#include <initguid.h>
#include <netfw.h>
#include <oleauto.h>

#include "net/completion_notice.h"

namespace {

// The current profile's list of authorised applications, or null.
INetFwAuthorizedApplications* AuthorisedApplications() {
  INetFwMgr* manager = nullptr;
  if (FAILED(CoCreateInstance(CLSID_NetFwMgr, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwMgr,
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
    if (SUCCEEDED(CoCreateInstance(CLSID_NetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_INetFwAuthorizedApplication, reinterpret_cast<void**>(&app)))) {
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
