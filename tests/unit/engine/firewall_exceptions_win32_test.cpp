// The package's firewall lines against a stand-in firewall (Wine's cannot
// take exceptions): what is asked of it, what the log says, which lines the
// uninstallation gets to undo, and the one fatal case. Then the real layer,
// which must report what Wine answers.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/path.h"
#include "engine/firewall_exceptions.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "platform/firewall.h"
#include "message_box_probe.h"
#include "test_files.h"

namespace {

// Feeds firewall lines to the code that adds or removes exceptions and hands it a fake that notes
// each request as text and answers with a preset code. A test then compares the requests, the log
// and the lines kept for uninstallation. The setup state and the install log are global, so the
// fixture resets the records and opens a new log before each test. The last test uses the system's
// firewall object instead, where COM has to be initialised first and requests succeed only between
// Connect and Disconnect.
std::string Utf8(const wchar16* w) {
  return ToUtf8(std::wstring(reinterpret_cast<const wchar_t*>(w)));
}

// A request's text serves twice: as an entry in calls and as the key into results. Setting
// results["add port 8080/6 as Web"] makes exactly that request fail, so a change in the wording
// must be made in the tests too.
class FakeFirewall : public Firewall {
 public:
  int Connect() override { return Call("connect", connectResult); }
  void Disconnect() override { calls.push_back("disconnect"); }
  int AddProgram(const wchar16* pathW, const wchar16* nameW) override {
    return Call("add " + Utf8(pathW) + " as " + Utf8(nameW));
  }
  int AddPort(int32_t port, int32_t protocol, const wchar16* nameW) override {
    return Call("add port " + std::to_string(port) + "/" + std::to_string(protocol) + " as " + Utf8(nameW));
  }
  int RemoveProgram(const wchar16* pathW) override { return Call("remove " + Utf8(pathW)); }
  int RemovePort(int32_t port, int32_t protocol) override {
    return Call("remove port " + std::to_string(port) + "/" + std::to_string(protocol));
  }

  int connectResult = kFirewallOk;
  std::map<std::string, int> results;  // by call; 0 when not listed
  std::vector<std::string> calls;

 private:
  // Notes the request before looking up its answer, so failed requests are listed as well. An
  // entry in results wins over the fallback, which for Connect is connectResult.
  int Call(const std::string& call, int fallback = kFirewallOk) {
    calls.push_back(call);
    auto it = results.find(call);
    return it == results.end() ? fallback : it->second;
  }
};

// Reads the log's temporary file by name while the log is still open. The cast relies on that file
// being a DiskFile. An empty log may have no data pointer, and std::string must not be built from
// null.
std::string LogSoFar() {
  auto* file = static_cast<DiskFile*>(CurrentInstallLog().temporary);
  String bytes;
  if (!file || LoadFileW(file->WideName().TextW(), bytes) != kFileOk) return "<unreadable>";
  return std::string(bytes.Data() ? bytes.Data() : "", size_t(bytes.Length()));
}

std::vector<std::string> Records(const SetupState& state) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < state.firewallRecords.Count(); ++i) out.push_back(state.firewallRecords[i].Text());
  return out;
}

// An installation folder holding tool.exe.
class FirewallLines : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps runs at the same time apart, and the spaces in the name put paths with
    // spaces to the test.
    dir_ = std::string(temp) + "ps firewall " + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    // The file has to exist, because a program line whose file is missing is logged as failed and
    // never reaches the firewall.
    PutText(std::wstring(dir_.begin(), dir_.end()) + L"\\tool.exe", "MZ");
    gSetup.installDir = dir_.c_str();
    // The wide form is set along with the narrow one, so that both name the same folder.
    PathToWide(dir_.c_str(), gSetup.installDirWide);
    gSetup.firewallRecords.SetCount(0);
    ASSERT_TRUE(OpenInstallLog());
  }
  void TearDown() override {
    CloseInstallLog();
    // The folder can only be removed once it is empty.
    DeleteFileA((dir_ + "\\tool.exe").c_str());
    RemoveDirectoryA(dir_.c_str());
  }
  std::string dir_;
  FakeFirewall firewall_;
};

TEST_F(FirewallLines, PortsAndProgramsAreAddedLoggedAndRecorded) {
  // The lines end in different ways, and "\n\r" also counts as one break, since an empty line
  // would make the package corrupt. The third field selects TCP (1), UDP (2) or both (3); a 1 in
  // the fourth keeps the exception at uninstallation, while an empty one acts like 0.
  gSetup.firewallEntries = String(
      "8080;Web;3;0\r\n"
      "tool.exe;Tool;;0\n"
      "missing.exe;Missing;;0\r"
      "%InstallDir%\\tool.exe;Kept;;1\n\r"
      "9000;Udp only;2;");
  EXPECT_EQ(AddFirewallExceptions(gSetup, firewall_), 0);
  const std::string tool = dir_ + "\\tool.exe";
  // 6 and 17 are the IP protocol numbers of TCP and UDP, so protocol 3 leads to two requests. The
  // bare tool.exe and the one with the variable resolve to the same full path.
  EXPECT_EQ(firewall_.calls, (std::vector<std::string>{"connect", "add port 8080/6 as Web", "add port 8080/17 as Web",
                                                       "add " + tool + " as Tool", "add " + tool + " as Kept",
                                                       "add port 9000/17 as Udp only", "disconnect"}));
  EXPECT_EQ(LogSoFar(), "Added firewall exception: TCP port 8080\r\n"
                        "Added firewall exception: UDP port 8080\r\n"
                        "Added firewall exception: " + tool + "\r\n"
                        "Failed to add firewall exception for \"" + dir_ + "\\missing.exe\": file does not exist\r\n"
                        "Added firewall exception: " + tool + "\r\n"
                        "Added firewall exception: UDP port 9000\r\n");
  // The kept one and the failed one are not undone at uninstallation.
  EXPECT_EQ(Records(gSetup), (std::vector<std::string>{"8080;Web;3;0", "tool.exe;Tool;;0", "9000;Udp only;2;"}));
}

TEST_F(FirewallLines, ALineFailsWithItsLastCode) {
  gSetup.firewallEntries = String("8080;Web;3;0\r\n8081;Tcp;1;0\r\ntool.exe;Tool;;0");
  // Line one gets a failure for TCP and success for UDP and is still recorded; the tool.exe line
  // has a single request, which fails, so it leaves no record.
  firewall_.results["add port 8080/6 as Web"] = kFirewallAddFailed;
  firewall_.results["add " + dir_ + "\\tool.exe as Tool"] = kFirewallApplicationPath;
  EXPECT_EQ(AddFirewallExceptions(gSetup, firewall_), 0);
  EXPECT_EQ(LogSoFar(), "Failed to open firewall port 8080, code 13\r\n"
                        "Added firewall exception: UDP port 8080\r\n"
                        "Added firewall exception: TCP port 8081\r\n"
                        "Failed to add firewall exception for \"" + dir_ + "\\tool.exe\", code 11\r\n");
  // The UDP half succeeded last, so the line is undone as a whole later.
  EXPECT_EQ(Records(gSetup), (std::vector<std::string>{"8080;Web;3;0", "8081;Tcp;1;0"}));
}

TEST_F(FirewallLines, WithoutTheServiceNothingIsAsked) {
  // The second line is malformed, yet the result below is 0: the lines are not examined until the
  // connection stands.
  gSetup.firewallEntries = String("8080;Web;1;0\r\nnot a line");
  firewall_.connectResult = kFirewallNoManager;
  EXPECT_EQ(AddFirewallExceptions(gSetup, firewall_), 0);
  // A failed connection is not followed by a disconnect.
  EXPECT_EQ(firewall_.calls, std::vector<std::string>{"connect"});
  EXPECT_EQ(LogSoFar(), "Failed to connect to the firewall service: code 2\r\n");
  EXPECT_TRUE(Records(gSetup).empty());
}

TEST_F(FirewallLines, ALineWithoutExactlyFourFieldsMakesThePackageCorrupt) {
  for (const char* bad : {"81;Short;1", "81;Long;1;0;x", "", "81"}) {
    SCOPED_TRACE(bad);
    // One fake serves the whole loop, so the requests of the previous round are dropped.
    firewall_.calls.clear();
    // The bad line stands between two good ones to show that lines are handled one at a time: port
    // 80 has already been added, port 82 is never reached, and the connection is still closed.
    gSetup.firewallEntries = String(("80;Web;1;0\r\n" + std::string(bad) + "\r\n82;After;1;0").c_str());
    EXPECT_EQ(AddFirewallExceptions(gSetup, firewall_), int(kCorruptFirewallEntry));
    EXPECT_EQ(firewall_.calls, (std::vector<std::string>{"connect", "add port 80/6 as Web", "disconnect"}));
  }
}

TEST_F(FirewallLines, TheUninstallationRemovesWhatTheRecordLists) {
  Vector<String> lines;
  // Unlike adding, removal skips a malformed line such as "odd;line" and goes on. It also asks for
  // x.exe, which was never created, so the file need not exist any more.
  for (const char* line : {"8080;Web;3;0", "tool.exe;Tool;;0", "9000;Udp;2;0", "odd;line", "%InstallDir%\\x.exe;X;;0"})
    lines.Append(String(line));
  RemoveFirewallExceptions(gSetup, lines, firewall_);
  EXPECT_EQ(firewall_.calls,
            (std::vector<std::string>{"connect", "remove port 8080/6", "remove port 8080/17", "remove " + dir_ + "\\tool.exe",
                                      "remove port 9000/17", "remove " + dir_ + "\\x.exe", "disconnect"}));

  firewall_.calls.clear();
  firewall_.connectResult = kFirewallNoManager;
  RemoveFirewallExceptions(gSetup, lines, firewall_);
  EXPECT_EQ(firewall_.calls, std::vector<std::string>{"connect"});
}

// Wine's manager takes programs and ports but cannot take a port out again.
TEST(SystemFirewall, ReportsWhatWineAnswers) {
  // The system's firewall objects are COM objects, so COM must be ready on this thread. SUCCEEDED
  // also accepts the answer that it already was.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  Firewall& firewall = SystemFirewall();
  wchar_t selfPath[MAX_PATH];
  GetModuleFileNameW(nullptr, selfPath, MAX_PATH);
  const wchar16* self = reinterpret_cast<const wchar16*>(selfPath);
  // Before Connect a request is refused with a code of its own.
  EXPECT_EQ(firewall.AddProgram(self, u"Parnassel Test"), kFirewallNotConnected);
  ASSERT_EQ(firewall.Connect(), kFirewallOk);
  EXPECT_EQ(firewall.AddProgram(self, u"Parnassel Test"), kFirewallOk);
  // Adding the same program again is not an error.
  EXPECT_EQ(firewall.AddProgram(self, u"Parnassel Test"), kFirewallOk);
  EXPECT_EQ(firewall.AddProgram(u"", u"Parnassel Test"), kFirewallEmptyText);
  EXPECT_EQ(firewall.AddPort(48123, kFirewallTcp, u"Parnassel Test"), kFirewallOk);
  EXPECT_EQ(firewall.RemovePort(48123, kFirewallTcp), kFirewallRemoveFailed);
  EXPECT_EQ(firewall.RemoveProgram(self), kFirewallOk);
  // Disconnect comes before CoUninitialize, as COM objects have to be released while COM is still
  // running on the thread. Afterwards requests are refused as they were at the start.
  firewall.Disconnect();
  EXPECT_EQ(firewall.RemoveProgram(self), kFirewallNotConnected);
  CoUninitialize();
}

}  // namespace
