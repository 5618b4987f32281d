// The host's stand-in for the log's files keeps Install.LOG on plain files, so
// that the portable end of an installation runs whole here too.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/package_format.h"
#include "core/date_time.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"

namespace {

std::string Read(const std::string& path) {
  // Binary mode keeps "\r\n" as written. A missing file reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(HostLogFiles, RecordsAppendWithSeparatorAndTheRunningLog) {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char folder[] = "/tmp/install-log-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  SetupState state;
  String dirW;
  // Code page 65001 is UTF-8.
  ASSERT_TRUE(ToWide(folder, kToEnd, dirW, 65001));
  state.uninstallDataDirWide = dirW;
  state.ProductFlags = FlagMask(kFlagAlwaysWriteLog);
  DateTime when;
  when.SetDate(1, 2, 2003);
  when.SetTime(4, 5, 6);
  std::string header = std::string(InstallLogHeader(state, false, when).Text());

  ASSERT_TRUE(OpenInstallLog());
  LogText("one\r\n");
  FinishInstallationAt(state, String(), false, false, when);
  EXPECT_FALSE(IsInstallLogOpen());
  // Dropped, not saved for the next log: the first FinishInstallationAt has closed the file.
  LogText("lost\r\n");
  ASSERT_TRUE(OpenInstallLog());
  LogFormat("%s\r\n", "two");
  FinishInstallationAt(state, String("Bad\r\n"), false, false, when);

  std::string path = std::string(folder) + "/Install.LOG";
  // No success message is set, so the first run's tail is just two line ends. The separator and a
  // second header follow, then the failure tail.
  EXPECT_EQ(Read(path), header + "one\r\n\r\n\r\n" + "\r\n\r\n" + std::string(46, '*') + "\r\n" + header +
                            "two\r\n\r\n*** FAILURE SUMMARY ***\r\nBad\r\n");
  // rmdir removes only an empty folder, so the log goes first.
  unlink(path.c_str());
  rmdir(folder);
}

}  // namespace
