// The Windows Firewall's exceptions: authorised programs and globally open
// ports of the current profile, through the firewall manager's COM objects
// (created in-process). Each operation answers 0 or one of the codes below;
// the callers log them by number.
#pragma once
#include "core/types.h"

enum FirewallResult : int {
  kFirewallOk = 0,
  kFirewallNotConnected = 1,
  kFirewallNoManager = 2,
  kFirewallNoPolicy = 3,
  kFirewallNoProfile = 4,
  kFirewallEmptyText = 7,
  kFirewallNoApplications = 8,
  kFirewallApplicationState = 9,   // reading an application's Enabled state failed
  kFirewallNoApplication = 10,
  kFirewallApplicationPath = 11,
  kFirewallName = 12,
  kFirewallAddFailed = 13,
  kFirewallRemoveFailed = 14,
  kFirewallNoPorts = 15,
  kFirewallPortState = 16,         // reading a port's Enabled state failed
  kFirewallNoPort = 18,
  kFirewallPortNumber = 19,
  kFirewallPortProtocol = 20,
  kFirewallException = 27,         // raised inside the firewall's objects
};

enum : int32_t { kFirewallTcp = 6, kFirewallUdp = 17 };

// The installer, the uninstaller and the completion notice work through this
// interface, so that tests can stand in for a firewall that Wine lacks.
class Firewall {
 public:
  virtual ~Firewall() {}
  // Takes the current profile. The manager and its policy are made once and
  // kept for the process.
  virtual int Connect() = 0;
  // Releases the profile; harmless when not connected.
  virtual void Disconnect() = 0;
  // An enabled exception already there counts as added and is left alone.
  virtual int AddProgram(const wchar16* pathW, const wchar16* nameW) = 0;
  virtual int AddPort(int32_t port, int32_t protocol, const wchar16* nameW) = 0;
  virtual int RemoveProgram(const wchar16* pathW) = 0;
  virtual int RemovePort(int32_t port, int32_t protocol) = 0;
};

Firewall& SystemFirewall();
