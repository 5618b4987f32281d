// The completion notification against a server of the test's own: through
// the Internet library and through the own client, the version filled in,
// the worker waited for and the firewall entry taken back out.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/setup_state.h"
#include "net/completion_notice.h"
#include "script_server.h"

namespace {

// Stands in for the system's firewall list and writes down each call, so that a test can check
// both the calls and their number. The constructor's flag becomes the answer to every Authorise,
// which lets a test play a firewall that refuses.
class FakeFirewall : public FirewallApps {
 public:
  explicit FakeFirewall(bool accept) : accept_(accept) {}
  bool Authorise(const String& imagePathW, const wchar16* nameW) override {
    authorised.push_back(std::u16string(imagePathW.TextW()) + u"|" + std::u16string(nameW));
    return accept_;
  }
  void Remove(const String& imagePathW) override { removed.push_back(imagePathW.TextW()); }

  std::vector<std::u16string> authorised;
  std::vector<std::u16string> removed;

 private:
  bool accept_;
};

std::u16string SelfPath() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::u16string(reinterpret_cast<const char16_t*>(path));
}

std::string Header(const std::string& request, const std::string& name) {
  // The leading line break ties the match to the start of a header line; the name is compared with
  // its case.
  const size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "<none>";
  // Skips the line break, the name and the colon with its blank: 2 + 10 + 2 = 14 characters for
  // "User-Agent".
  const size_t start = at + 4 + name.size();
  return request.substr(start, request.find("\r\n", start) - start);
}

const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// An http: address goes through the own client (its agent shows it), with
// or without the Internet library: only that client bounds what a server
// can make the engine hold.
TEST(CompletionNotice, ReachesTheServerWithTheVersionThroughTheOwnClient) {
  struct Case {
    bool library;
    const char* agent;
  } cases[] = {{true, "Vantor-K 13.1"}, {false, "Vantor-K 13.1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    Reply slow = Answer(kOk);
    slow.delayMs = 400;
    ScriptServer server({slow});
    FakeFirewall firewall(true);
    SetupState state;
    state.DisplayVersion = String("2.5.1");
    {
      NotificationSender notice(firewall, c.library);
      const DWORD start = GetTickCount();
      notice.Start(state, String(server.Url("/done?v=%version%&again=%version%").c_str()));
      notice.Finish();
      // The exit waits for the worker, which waits for the server's answer.
      EXPECT_GE(GetTickCount() - start, 350u);
      EXPECT_EQ(firewall.removed, std::vector<std::u16string>{SelfPath()});
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.RequestLines()[0], "GET /done?v=2.5.1&again=2.5.1 HTTP/1.1");
    EXPECT_EQ(Header(server.Requests()[0], "User-Agent"), c.agent);
    EXPECT_EQ(firewall.authorised, std::vector<std::u16string>{SelfPath() + u"|Parnassel Setup Installer"});
  }
}

TEST(CompletionNotice, NothingToSendOrNoWayToSendIt) {
  ScriptServer server({Answer(kOk)});
  const std::string port = std::to_string(server.Port());
  SetupState state;
  // The own client takes only URLs that begin with "http" in that case.
  for (const std::string& url : {std::string(""), "HTTP://127.0.0.1:" + port + "/upper", "127.0.0.1:" + port + "/bare"}) {
    SCOPED_TRACE(url);
    FakeFirewall firewall(true);
    NotificationSender notice(firewall, false);
    notice.Start(state, String(url.c_str()));
    notice.Finish();
    // An empty URL ends before the firewall is touched. The other two are authorised first and are
    // turned down only afterwards, so no connection is made.
    EXPECT_EQ(firewall.authorised.size(), url.empty() ? 0u : 1u);
  }
  EXPECT_EQ(server.Connections(), 0);
}

TEST(CompletionNotice, OnceARunAndNoRemovalOfARefusedEntry) {
  ScriptServer server({Answer(kOk)});
  SetupState state;
  // The firewall refuses, yet the notice is still sent; only the removal is left out, as no entry
  // was made.
  FakeFirewall firewall(false);
  NotificationSender notice(firewall, false);
  notice.Start(state, String(server.Url("/first").c_str()));
  // Ignored, because a sender takes one notice: the server sees /first alone.
  notice.Start(state, String(server.Url("/second").c_str()));
  notice.Finish();
  // A repeated Finish must return without waiting again or removing anything.
  notice.Finish();
  EXPECT_EQ(server.RequestLines(), std::vector<std::string>{"GET /first HTTP/1.1"});
  EXPECT_EQ(firewall.authorised.size(), 1u);
  EXPECT_TRUE(firewall.removed.empty());
}

}  // namespace
