// The completion notification: one request of the package's address on a
// worker thread, through the system's Internet library or else the engine's
// own HTTP client, with the engine let through the firewall meanwhile.
#pragma once
#include "core/string.h"
#include "engine/installer_pages.h"

// The firewall's list of authorised applications, as far as the
// notification needs it.
class FirewallApps {
 public:
  virtual ~FirewallApps() {}
  virtual bool Authorise(const String& imagePathW, const wchar16* nameW) = 0;
  virtual void Remove(const String& imagePathW) = 0;
};

// The system's firewall (its authorised-applications list through COM).
FirewallApps& SystemFirewallApps();

// Each phase of the request (connect and send, status, headers, body) gets
// this long; the exit routine waits for the whole notification at most
// kNoticeExitWait and then goes on.
const uint32_t kNoticePhaseLimit = 10000;
const uint32_t kNoticeExitWait = 30000;

class NotificationSender : public CompletionNotice {
 public:
  // Without the Internet library the own client is used straight away, as on
  // a machine that lacks the library.
  NotificationSender(FirewallApps& firewall, bool useInternetLibrary)
      : firewall_(firewall), useInternetLibrary_(useInternetLibrary) {}
  ~NotificationSender() override { Finish(); }

  // Every "%version%" of the URL becomes the product's version. An empty URL
  // does nothing; only the first notification of a run is sent.
  void Start(SetupState& state, const String& url) override;
  // Waits for the worker at most kNoticeExitWait milliseconds from the
  // notification's start (never on the worker's own thread, where a fatal
  // error may have brought the exit), then takes the firewall entry back
  // out if the notification put one in.
  void Finish() override;

 private:
  static uint32_t Work(void* self);

  FirewallApps& firewall_;
  bool useInternetLibrary_;
  bool internetLibraryReady_ = false;
  void* thread_ = nullptr;
  uint32_t threadId_ = 0;
  uint32_t startTick_ = 0;
  bool started_ = false;
  bool firewallEntry_ = false;
  String url_;
  String selfPathW_;
};

// The engine's notification, over the system's firewall and Internet library.
CompletionNotice& SystemCompletionNotice();
