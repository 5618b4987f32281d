// When an earlier installation must be uninstalled before this one.
#include "uninstall/prior_version.h"

#include <gtest/gtest.h>

#include <string>

#include "common/package_format.h"
#include "engine/setup_state.h"

namespace {

TEST(PriorVersion, RemovedFirstOnlyWhenAskedForAndOlderThanTheThreshold) {
  const uint64_t both = FlagMask(kFlagMakeUninstaller) | FlagMask(kFlagUninstallEarlierFirst);
  struct Case {
    uint64_t flags;
    bool reinstall;
    const char* oldVersion;
    const char* threshold;
    bool expected;
  } cases[] = {
      {both, true, "2.5", "3.0", true},
      {both, true, "3.0", "3.0", false},
      {both, true, "3.0.1", "3.0", false},
      {both, true, "2.10", "2.9", false},  // compared as numbers, not as text
      {both, true, "2.5", "", true},       // no threshold: every earlier version goes
      {both, true, "", "3.0", true},       // an unknown version is older than any
      {both, false, "2.5", "3.0", false},  // no earlier installation
      {FlagMask(kFlagMakeUninstaller), true, "2.5", "3.0", false},
      {FlagMask(kFlagUninstallEarlierFirst), true, "2.5", "3.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oldVersion) + " / " + c.threshold);
    SetupState st;
    st.ProductFlags = c.flags;
    st.isReinstall = c.reinstall;
    st.oldVersion = c.oldVersion;
    st.uninstallFirstVersion = c.threshold;
    EXPECT_EQ(MustRemovePriorVersion(st), c.expected);
  }
}

}  // namespace
