/*
 * Checks two decisions taken when an installation ends: which notification address applies and
 * whether to restart. One SetupState serves both parts.
 */
#include "engine/installation_end.h"

#include <gtest/gtest.h>

#include "common/package_format.h"
#include "engine/setup_state.h"

namespace {

TEST(EndOfInstallation, NotificationAddressAndRestart) {
  SetupState st;
  st.notifyUrlNew = "new";
  st.notifyUrlUpgrade = "up";
  st.notifyUrlDowngrade = "down";
  st.notifyUrlReinstall = "again";
  EXPECT_STREQ(NotificationUrl(st).Text(), "new");
  // Flags are added and none is cleared, so each answer also shows precedence: upgrade beats
  // downgrade, which beats reinstall.
  st.isReinstall = true;
  EXPECT_STREQ(NotificationUrl(st).Text(), "again");
  st.isDowngrade = true;
  EXPECT_STREQ(NotificationUrl(st).Text(), "down");
  st.isUpgrade = true;
  EXPECT_STREQ(NotificationUrl(st).Text(), "up");

  const uint64_t needed = FlagMask(kFlagRestartNeeded), ask = FlagMask(kFlagAskRestartInAutomatic);
  const struct {
    uint64_t flags;
    bool automatic;
    RestartChoice choice;
  } cases[] = {
      {0, false, kNoRestart},           {ask, true, kNoRestart},
      {needed, true, kRestartNow},      {needed | ask, true, kAskRestart},
      {needed, false, kAskRestart},
  };
  // In automatic mode a needed restart happens at once unless the ask flag turns it into a
  // question.
  for (const auto& c : cases) {
    st.ProductFlags = c.flags;
    st.automaticMode = c.automatic;
    EXPECT_EQ(DecideRestart(st), c.choice) << c.flags << " " << c.automatic;
  }
}

}  // namespace
