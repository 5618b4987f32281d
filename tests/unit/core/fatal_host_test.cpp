/*
 * Shows the default fatal displays in child processes and matches caption and text on the child's
 * stderr.
 */
#include <gtest/gtest.h>

#include "core/fatal.h"

namespace {

TEST(FatalHost, DefaultDisplaysWriteCaptionAndTextToStderr) {
  EXPECT_EXIT(
      {
        InstallDefaultFatalDisplays();
        SetFatalApplicationName("Demo Setup");
        Fatal("Disk %d is full", 2);
      },
      ::testing::ExitedWithCode(1), "^FATAL ERROR - Demo Setup\nDisk 2 is full\n$");
}

TEST(FatalHost, WideDefaultDisplayWritesUtf8) {
  InstallDefaultFatalDisplays();
  // 0xD83D and 0xDE00 form one surrogate pair, which must come out as the single four-byte
  // sequence F0 9F 98 80.
  const wchar16 text[] = {u'C', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
  EXPECT_EXIT(
      {
        FatalDisplayWide()(text);
        EndProcessAfterFatal();
      },
      ::testing::ExitedWithCode(1), "^FATAL ERROR\nC\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n$");
}

}  // namespace
