// The snapshot of the running system, checked against answers the system
// gives through other doors.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/os_version.h"

namespace {

TEST(OsSnapshot, AgreesWithTheSystem) {
  const OsSnapshot& os = CurrentOs();
  EXPECT_EQ(kPlatformNt, os.platform);
  EXPECT_GE(os.major, 5u);
  // The kernel's shared page holds the real version, whatever GetVersionEx
  // tells a program without a manifest.
  const BYTE* shared = reinterpret_cast<const BYTE*>(0x7FFE0000);
  EXPECT_EQ(*reinterpret_cast<const ULONG*>(shared + 0x26C), os.major);
  EXPECT_EQ(*reinterpret_cast<const ULONG*>(shared + 0x270), os.minor);

  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  EXPECT_EQ(wow64 != 0, os.native64);  // a 32-bit process runs under WOW64 exactly on 64-bit Windows
  EXPECT_STREQ(os.native64 ? "64" : "32", OsBitsText(os));

  uint32_t bit = OsFamilyBit(os);
  EXPECT_NE(1u, bit);  // Wine claims a Windows we know
  EXPECT_EQ(0u, bit & (bit - 1));

  String full = OsName(os, kOsNameFull);
  String brief = OsName(os, kOsNameShort | kOsNameNoServicePack);
  EXPECT_TRUE(full.StartsWith("Windows ")) << full.Text();
  EXPECT_TRUE(full.StartsWith(brief.Text())) << full.Text() << " / " << brief.Text();
  EXPECT_EQ(os.native64, full.Find(" x64") >= 0) << full.Text();
  EXPECT_EQ(-1, brief.Find("NT ")) << brief.Text();
  printf("running on: %s (build %u, edition %u)\n", full.Text(), os.build, os.edition);
}

TEST(OsSnapshot, TakenOnce) {
  EXPECT_EQ(&CurrentOs(), &CurrentOs());
  OsSnapshot again = ReadOsSnapshot();
  EXPECT_EQ(again.major, CurrentOs().major);
  EXPECT_EQ(again.build, CurrentOs().build);
  EXPECT_TRUE(again.servicePack == CurrentOs().servicePack);
}

}  // namespace
