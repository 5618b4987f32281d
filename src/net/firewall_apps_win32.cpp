// The notification's firewall entry through the firewall layer. Windows
// versions without the firewall manager (and Wine, whose manager refuses the
// change) answer false, and the notification goes ahead all the same.
#include "net/completion_notice.h"
#include "platform/firewall.h"

namespace {

class SystemFirewallList : public FirewallApps {
 public:
  bool Authorise(const String& imagePathW, const wchar16* nameW) override {
    Firewall& firewall = SystemFirewall();
    bool added = firewall.Connect() == kFirewallOk && firewall.AddProgram(imagePathW.TextW(), nameW) == kFirewallOk;
    firewall.Disconnect();
    return added;
  }

  void Remove(const String& imagePathW) override {
    Firewall& firewall = SystemFirewall();
    if (firewall.Connect() == kFirewallOk) firewall.RemoveProgram(imagePathW.TextW());
    firewall.Disconnect();
  }
};

}  // namespace

FirewallApps& SystemFirewallApps() {
  static SystemFirewallList firewall;
  return firewall;
}
