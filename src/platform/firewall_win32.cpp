// The firewall layer over the Windows Firewall manager (INetFwMgr). Every
// operation runs under a guard: a fault inside the firewall's objects becomes
// kFirewallException instead of ending the installation.
#include <windows.h>
#include <netfw.h>
#include <oleauto.h>

#include "platform/firewall.h"
#include "platform/guarded_call.h"
#include "platform/ole_win32.h"

namespace {

// Only the identifiers the calls need (the system header's definitions would
// bring every one of the firewall's).
const GUID kManagerClass = {0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
// These identifiers come in pairs: the one named Class goes to CoCreateInstance as the class, its
// partner as the interface asked of the new object. T in Create must match the partner, because
// the pointer is filled through a void** cast that the compiler cannot check.
const GUID kManager = {0xf7898af5, 0xcac4, 0x4632, {0xa2, 0xec, 0xda, 0x06, 0xe5, 0x11, 0x1a, 0xf2}};
const GUID kApplicationClass = {0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};
const GUID kApplication = {0xb5e64ffa, 0xc2c5, 0x444e, {0xa3, 0x01, 0xfb, 0x5e, 0x00, 0x01, 0x80, 0x50}};
const GUID kPortClass = {0x0ca545c6, 0x37ad, 0x4a6c, {0xbf, 0x92, 0x9f, 0x76, 0x10, 0x06, 0x7e, 0xf5}};
const GUID kPort = {0xe0483ba0, 0x47ff, 0x4d9c, {0xa6, 0xd6, 0x77, 0x41, 0xd0, 0xb1, 0x95, 0xf7}};

template <typename T>
bool Create(const GUID& objectClass, const GUID& iid, T*& object) {
  object = nullptr;
  return SUCCEEDED(OleReady().createInstance(objectClass, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)));
}

class Text {
 public:
  explicit Text(const wchar16* text) : bstr_(OleReady().allocString(reinterpret_cast<const OLECHAR*>(text))) {}
  ~Text() { OleReady().freeString(bstr_); }
  operator BSTR() const { return bstr_; }

 private:
  BSTR bstr_;
};

// A null pointer and a text of no characters count alike; both are refused with kFirewallEmptyText
// before any COM text is made.
bool IsEmpty(const wchar16* text) { return !text || !*text; }

// An exception already in the collection: 0 when it is enabled, the state
// code when its state cannot be read, -1 when a new one must be added.
template <typename T>
int Existing(T* item, HRESULT found, int stateCode) {
  if (FAILED(found) || !item) return -1;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  HRESULT state = item->get_Enabled(&enabled);
  // The reference that the lookup handed out ends here on both outcomes, so callers must not use
  // or release the item afterwards.
  item->Release();
  if (FAILED(state)) return stateCode;
  // A disabled entry answers -1 just as a missing one does, so the caller builds a new exception
  // instead of switching the old one on.
  return enabled ? kFirewallOk : -1;
}

// The public calls only pack their arguments; Run sends them through the guard to Dispatch, which
// calls the matching Do method. Connect must succeed before the add and remove calls, which
// otherwise answer kFirewallNotConnected.
class WindowsFirewall : public Firewall {
 public:
  int Connect() override { return Run(kConnect); }
  void Disconnect() override {
    if (profile_) profile_->Release();
    profile_ = nullptr;
  }
  int AddProgram(const wchar16* pathW, const wchar16* nameW) override { return Run(kAddProgram, pathW, nameW); }
  int AddPort(int32_t port, int32_t protocol, const wchar16* nameW) override {
    return Run(kAddPort, nullptr, nameW, port, protocol);
  }
  int RemoveProgram(const wchar16* pathW) override { return Run(kRemoveProgram, pathW); }
  int RemovePort(int32_t port, int32_t protocol) override { return Run(kRemovePort, nullptr, nullptr, port, protocol); }

 private:
  enum Operation { kConnect, kAddProgram, kAddPort, kRemoveProgram, kRemovePort };
  // Carries one call's arguments and its result through the single void* that CallGuarded passes
  // on. The texts are borrowed, which is enough because Run waits for the call to end.
  struct Request {
    WindowsFirewall* self;
    Operation operation;
    const wchar16* path;
    const wchar16* name;
    int32_t port;
    int32_t protocol;
    int result;
  };

  int Run(Operation operation, const wchar16* path = nullptr, const wchar16* name = nullptr, int32_t port = 0,
          int32_t protocol = 0) {
    // The result starts as kFirewallException, so a request that no case in Dispatch handles
    // cannot pass for success.
    Request request = {this, operation, path, name, port, protocol, kFirewallException};
    if (!CallGuarded(Dispatch, &request)) return kFirewallException;
    return request.result;
  }

  // Static because CallGuarded takes a plain function pointer; the object travels in the request's
  // self. A new operation needs a case here as well as an Operation value.
  static void Dispatch(void* context) {
    Request& r = *static_cast<Request*>(context);
    WindowsFirewall& f = *r.self;
    switch (r.operation) {
      case kConnect: r.result = f.DoConnect(); break;
      case kAddProgram: r.result = f.DoAddProgram(r.path, r.name); break;
      case kAddPort: r.result = f.DoAddPort(r.port, r.protocol, r.name); break;
      case kRemoveProgram: r.result = f.DoRemoveProgram(r.path); break;
      case kRemovePort: r.result = f.DoRemovePort(r.port, r.protocol); break;
    }
  }

  int DoConnect() {
    // Manager and policy are made only while still null, so a Connect that failed at either step
    // tries that step again next time.
    if (!manager_ && !Create(kManagerClass, kManager, manager_)) return kFirewallNoManager;
    if (!policy_ && FAILED(manager_->get_LocalPolicy(&policy_))) {
      policy_ = nullptr;
      return kFirewallNoPolicy;
    }
    // The old profile goes before the new one is fetched, so repeated Connects leak no reference
    // and each picks up the profile current at that moment.
    Disconnect();
    if (FAILED(policy_->get_CurrentProfile(&profile_))) {
      profile_ = nullptr;
      return kFirewallNoProfile;
    }
    return kFirewallOk;
  }

  int DoAddProgram(const wchar16* pathW, const wchar16* nameW) {
    if (!profile_) return kFirewallNotConnected;
    if (IsEmpty(pathW) || IsEmpty(nameW)) return kFirewallEmptyText;
    INetFwAuthorizedApplications* apps = nullptr;
    if (FAILED(profile_->get_AuthorizedApplications(&apps)) || !apps) return kFirewallNoApplications;
    Text path(pathW);
    INetFwAuthorizedApplication* app = nullptr;
    int result = Existing(app, apps->Item(path, &app), kFirewallApplicationState);
    if (result < 0) {
      if (!Create(kApplicationClass, kApplication, app)) {
        result = kFirewallNoApplication;
      } else {
        // Path and name are set before Add, and the first refusal decides the code; a half-filled
        // object never reaches the collection.
        Text name(nameW);
        if (FAILED(app->put_ProcessImageFileName(path))) {
          result = kFirewallApplicationPath;
        } else if (FAILED(app->put_Name(name))) {
          result = kFirewallName;
        } else {
          result = FAILED(apps->Add(app)) ? kFirewallAddFailed : kFirewallOk;
        }
        // Drops only our own reference; after a successful Add the collection holds the exception
        // by itself.
        app->Release();
      }
    }
    apps->Release();
    return result;
  }

  int DoAddPort(int32_t number, int32_t protocol, const wchar16* nameW) {
    if (!profile_) return kFirewallNotConnected;
    if (IsEmpty(nameW)) return kFirewallEmptyText;
    INetFwOpenPorts* ports = nullptr;
    if (FAILED(profile_->get_GloballyOpenPorts(&ports)) || !ports) return kFirewallNoPorts;
    // The cast needs no table: kFirewallTcp (6) and kFirewallUdp (17) have the values of the
    // system's own enumeration.
    NET_FW_IP_PROTOCOL ip = static_cast<NET_FW_IP_PROTOCOL>(protocol);
    INetFwOpenPort* port = nullptr;
    int result = Existing(port, ports->Item(number, ip, &port), kFirewallPortState);
    if (result < 0) {
      if (!Create(kPortClass, kPort, port)) {
        result = kFirewallNoPort;
      } else {
        Text name(nameW);
        // The port's range is not checked beforehand; a number that the object refuses comes back
        // as kFirewallPortNumber.
        if (FAILED(port->put_Port(number))) {
          result = kFirewallPortNumber;
        } else if (FAILED(port->put_Protocol(ip))) {
          result = kFirewallPortProtocol;
        } else if (FAILED(port->put_Name(name))) {
          result = kFirewallName;
        } else {
          result = FAILED(ports->Add(port)) ? kFirewallAddFailed : kFirewallOk;
        }
        port->Release();
      }
    }
    ports->Release();
    return result;
  }

  int DoRemoveProgram(const wchar16* pathW) {
    if (!profile_) return kFirewallNotConnected;
    if (IsEmpty(pathW)) return kFirewallEmptyText;
    INetFwAuthorizedApplications* apps = nullptr;
    if (FAILED(profile_->get_AuthorizedApplications(&apps)) || !apps) return kFirewallNoApplications;
    // The temporary Text lives until the whole expression ends, so the BSTR is valid throughout
    // Remove.
    int result = FAILED(apps->Remove(Text(pathW))) ? kFirewallRemoveFailed : kFirewallOk;
    apps->Release();
    return result;
  }

  int DoRemovePort(int32_t number, int32_t protocol) {
    if (!profile_) return kFirewallNotConnected;
    INetFwOpenPorts* ports = nullptr;
    if (FAILED(profile_->get_GloballyOpenPorts(&ports)) || !ports) return kFirewallNoPorts;
    // The outcome is kept aside so that the collection is released on failure too.
    HRESULT removed = ports->Remove(number, static_cast<NET_FW_IP_PROTOCOL>(protocol));
    ports->Release();
    return FAILED(removed) ? kFirewallRemoveFailed : kFirewallOk;
  }

  // Kept until the process ends.
  INetFwMgr* manager_ = nullptr;
  INetFwPolicy* policy_ = nullptr;
  // Non-null only between a successful Connect and the next Disconnect; the add and remove calls
  // take it as the sign of being connected.
  INetFwProfile* profile_ = nullptr;
};

}  // namespace

// One object serves the whole process, so callers share its profile: after one of them
// disconnects, the others get kFirewallNotConnected until somebody connects again.
Firewall& SystemFirewall() {
  static WindowsFirewall firewall;
  return firewall;
}
