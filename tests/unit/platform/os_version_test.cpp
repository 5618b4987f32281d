// Family bits, tests and names over snapshots of Windows versions that this
// machine is not.
#include <gtest/gtest.h>

#include "platform/os_version.h"
#include "platform/system_keys.h"

namespace {

// Builds OsSnapshot values by hand and checks what the version functions derive from them: the
// family bit, the yes-or-no tests, and the product and edition names. Nt and Win9x fill in
// platform and version, With lays suite, edition, 64-bit flag and service pack on top, and the
// larger tests run such snapshots through tables of expected answers. The snapshots are passed as
// arguments, so those results do not depend on the machine. The last test instead installs a
// snapshot as the current system and must take it away before it ends.
OsSnapshot Nt(uint32_t major, uint32_t minor, int product = kProductWorkstation) {
  OsSnapshot os;
  os.platform = kPlatformNt;
  os.major = major;
  os.minor = minor;
  os.productType = product;
  return os;
}

// Major stays at 4 because 95, 98 and ME differ in the minor number: 0, 10 and 90. The build tells
// releases apart in the names, where 1111 gives OSR2 and 2222 gives SE.
OsSnapshot Win9x(uint32_t minor, uint32_t build = 0) {
  OsSnapshot os;
  os.platform = kPlatform9x;
  os.major = 4;
  os.minor = minor;
  os.build = build;
  return os;
}

// The value Windows reports in wProductType for a server that is not a domain controller.
const int kServer = 3;

// A known version gives one bit, and 1 stands for a version the function does not know. The
// product type matters for some versions only: 5.2 gives 256 as a workstation and 512 as a server,
// while 10.0 gives 32768 for both.
TEST(OsVersion, FamilyBit) {
  // The platform keeps its default here, and the expected bit 2 depends on that default.
  OsSnapshot win32s;
  win32s.major = 3;
  win32s.minor = 11;
  OsSnapshot nine5 = Win9x(3), other9x = Win9x(0);
  // Major 5 on the 9x platform is no known release, so its row expects 1 and its name falls back
  // to the bare numbers.
  other9x.major = 5;
  struct Case {
    OsSnapshot os;
    uint32_t bit;
  } cases[] = {
      {win32s, 2},          {Win9x(0), 4},        {nine5, 4},          {Win9x(10), 8},
      {Win9x(89), 8},       {Win9x(90), 16},      {other9x, 1},        {Nt(3, 51), 32},
      {Nt(4, 0), 64},       {Nt(5, 0), 128},      {Nt(5, 1), 256},     {Nt(5, 2), 256},
      {Nt(5, 2, kServer), 512}, {Nt(5, 3), 1},    {Nt(6, 0), 1024},    {Nt(6, 0, kServer), 2048},
      {Nt(6, 1, kServer), 2048}, {Nt(6, 1), 4096}, {Nt(6, 2), 8192},   {Nt(6, 3), 8192},
      {Nt(6, 2, kServer), 16384}, {Nt(6, 3, kServer), 16384}, {Nt(6, 4), 32768}, {Nt(6, 4, kServer), 32768},
      {Nt(6, 5), 1},        {Nt(10, 0), 32768},   {Nt(10, 0, kServer), 32768}, {Nt(7, 0), 1},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since rows such as 6.2 and 6.3 expect the same bit.
    SCOPED_TRACE(testing::Message() << c.os.platform << " " << c.os.major << "." << c.os.minor << " product "
                                    << c.os.productType);
    EXPECT_EQ(c.bit, OsFamilyBit(c.os));
  }
  // The version numbers alone are not enough: 10.0 gives 32768 on NT, but the same numbers on
  // platform 3 give 1.
  OsSnapshot unknown = Nt(10, 0);
  unknown.platform = 3;
  EXPECT_EQ(1u, OsFamilyBit(unknown));
}

// Each test function is tried on both sides of its boundary, often with two systems that share a
// version number and differ in product type.
TEST(OsVersion, Tests) {
  OsSnapshot server2003 = Nt(5, 2, kServer), xp64 = Nt(5, 2), vista = Nt(6, 0), seven = Nt(6, 1),
             sevenServer = Nt(6, 1, kServer), me = Win9x(90), nt4 = Nt(4, 0);
  EXPECT_TRUE(OsIsNt(nt4));
  EXPECT_FALSE(OsIsNt(me));
  EXPECT_FALSE(OsIsNt5OrLater(nt4));
  EXPECT_TRUE(OsIsNt5OrLater(xp64));
  EXPECT_FALSE(OsIsNt6OrLater(xp64));
  EXPECT_TRUE(OsIsNt6OrLater(vista));

  // XP x64 and Server 2003 are both 5.2, so at that version the product type decides. Below it,
  // being a server does not help.
  EXPECT_TRUE(OsIsServer2003OrLater(server2003));
  EXPECT_FALSE(OsIsServer2003OrLater(xp64));
  EXPECT_FALSE(OsIsServer2003OrLater(Nt(5, 0, kServer)));
  EXPECT_TRUE(OsIsServer2003OrLater(vista));  // every NT 6, workstations too
  EXPECT_FALSE(OsIsServer2003OrLater(Win9x(90)));

  // Windows 7 shares 6.1 with Server 2008 R2, so both the exact version and the workstation type
  // are needed.
  EXPECT_TRUE(OsIsWindows7Workstation(seven));
  EXPECT_FALSE(OsIsWindows7Workstation(sevenServer));
  EXPECT_FALSE(OsIsWindows7Workstation(Nt(6, 2)));

  EXPECT_TRUE(OsIs9x(me));
  EXPECT_FALSE(OsIs9x(nt4));  // major 4 on NT is no 9x
  EXPECT_TRUE(OsIs95Or98(Win9x(0)));
  EXPECT_TRUE(OsIs95Or98(Win9x(10)));
  EXPECT_FALSE(OsIs95Or98(me));
  // Minor 3 is refused here although OsFamilyBit gives it the same bit as Windows 95, so the two
  // functions cannot stand in for each other.
  EXPECT_FALSE(OsIs95Or98(Win9x(3)));

  // A copy that differs from seven in this flag alone, so the changed text can come from nothing
  // else.
  OsSnapshot x64 = seven;
  x64.native64 = true;
  EXPECT_STREQ("64", OsBitsText(x64));
  EXPECT_STREQ("32", OsBitsText(seven));
  EXPECT_EQ(0, String::FromW(OsBitsTextW(x64)).CompareW(String::FromW(u"64")));
  EXPECT_TRUE(OsIs64(x64));
}

// The mode is a set of kOsName flags joined with |, and the name is the exact text expected,
// spaces included.
struct NameCase {
  OsSnapshot os;
  int mode;
  const char* name;
};

// Works on its own copy, so the caller's snapshot stays as it was. All four fields are
// overwritten, defaults included: a service pack set earlier is lost unless it is passed again.
OsSnapshot With(OsSnapshot os, uint16_t suite, uint32_t edition = 0, bool x64 = false, const char* pack = "") {
  os.suiteMask = suite;
  os.edition = edition;
  os.native64 = x64;
  os.servicePack = pack;
  return os;
}

// A full name runs product, edition, suites, x64, service pack. The short mode drops edition,
// suites and x64 but keeps the service pack, which needs its own flag to go: seven gives "Windows
// 7 Service Pack 1" in short mode and "Windows 7" with both flags.
TEST(OsVersion, Names) {
  OsSnapshot win32s;
  win32s.major = 3;
  win32s.minor = 11;
  OsSnapshot xpMedia = With(Nt(5, 1), kSuiteEmbedded, 0, false, "Service Pack 3");
  // Sets the three flags together to fix their order in the name: Media Center, Starter, Tablet
  // PC, after Embedded.
  xpMedia.mediaCenter = xpMedia.tabletPc = xpMedia.starter = true;
  // The storage suite changes the front of the name and so survives the short mode. The other
  // suites are appended words, which the short mode drops, while R2 stays.
  OsSnapshot r2 = With(Nt(5, 2, kServer), kSuiteStorageServer | kSuiteEnterprise | kSuiteDatacenter | kSuiteWeb |
                                              kSuiteComputeCluster);
  r2.serverR2 = true;
  OsSnapshot other9x = Win9x(0);
  other9x.major = 5;
  const OsSnapshot seven = With(Nt(6, 1), 0, 48, true, "Service Pack 1");
  NameCase cases[] = {
      {seven, kOsNameFull, "Windows 7 Professional x64 Service Pack 1"},
      {seven, kOsNameShort | kOsNameNoServicePack, "Windows 7"},
      {seven, kOsNameShort, "Windows 7 Service Pack 1"},
      {seven, kOsNameNoServicePack, "Windows 7 Professional x64"},
      {With(Nt(6, 0), kSuitePersonal), kOsNameNoServicePack, "Windows Vista Home"},
      {With(Nt(6, 0), kSuitePersonal, 3), kOsNameNoServicePack, "Windows Vista Home Premium"},
      {With(Nt(5, 2), 0), kOsNameFull, "Windows Server 2003"},  // 32-bit: no XP at 5.2
      {With(Nt(5, 2), 0, 0, true), kOsNameFull, "Windows XP Professional x64"},
      {With(Nt(5, 2), 0, 0, true), kOsNameShort, "Windows XP"},
      {r2, kOsNameFull, "Windows Storage Server 2003 R2 Enterprise Datacenter Web Compute Cluster"},
      {r2, kOsNameShort, "Windows Storage Server 2003 R2"},
      {Nt(7, 0), kOsNameFull, "Windows NT 7.0"},
      {win32s, kOsNameFull, "Windows 3.11"},
      {Win9x(0, 1111), kOsNameFull, "Windows 95 OSR2"},
      {Win9x(0, 1111), kOsNameShort, "Windows 95"},
      {Win9x(10, 2222), kOsNameFull, "Windows 98 SE"},
      {Win9x(10, 1998), kOsNameFull, "Windows 98"},
      {With(Win9x(90), 0, 0, false, " A"), kOsNameFull, "Windows ME A"},
      {other9x, kOsNameFull, "Windows 9x 5.0"},
      {Nt(5, 0), kOsNameFull, "Windows 2000 Professional"},
      {With(Nt(5, 0, kServer), kSuiteEnterprise | kSuiteDatacenter), kOsNameFull, "Windows 2000 Advanced Server"},
      {With(Nt(5, 0, kServer), kSuiteDatacenter), kOsNameFull, "Windows 2000 Datacenter Server"},
      {Nt(5, 0, kServer), kOsNameFull, "Windows 2000 Server"},
      {Nt(5, 0, kServer), kOsNameShort, "Windows 2000"},
      {xpMedia, kOsNameFull, "Windows XP Professional Embedded Media Center Starter Tablet PC Service Pack 3"},
      {With(Nt(5, 1), kSuitePersonal), kOsNameFull, "Windows XP Home"},
      {xpMedia, kOsNameShort | kOsNameNoServicePack, "Windows XP"},
      {Nt(5, 5), kOsNameFull, "Windows NT 5.5"},
      {With(Nt(6, 0, kServer), kSuiteEnterprise | kSuiteDatacenter), kOsNameFull,
       "Windows Server 2008 Datacenter Enterprise"},
      {With(Nt(6, 1, kServer), kSuiteEnterprise, 10, true), kOsNameFull, "Windows Server 2008 R2 Enterprise x64"},
      {With(Nt(6, 1, kServer), kSuiteDatacenter), kOsNameShort, "Windows Server 2008 R2"},
      {With(Nt(6, 2), 0, 101), kOsNameFull, "Windows 8"},  // an edition without a name
      {Nt(6, 2, kServer), kOsNameFull, "Windows Server 2012"},
      {Nt(6, 3), kOsNameFull, "Windows 8.1"},
      {Nt(6, 3, kServer), kOsNameFull, "Windows Server 2012 R2"},
      {Nt(6, 4), kOsNameFull, "Windows 10 alpha"},
      {Nt(6, 9), kOsNameFull, "Windows NT 6.9"},
      {With(Nt(10, 0), 0, 4, true, "  "), kOsNameFull, "Windows 10 Enterprise x64"},
      {Nt(4, 0), kOsNameFull, "Windows NT 4.0"},
  };
  for (const NameCase& c : cases) {
    // An exact comparison also catches stray blanks: a service pack of two spaces must add
    // nothing, and " A" must be set off by a single space.
    EXPECT_STREQ(c.name, OsName(c.os, c.mode).Text()) << "mode " << c.mode;
  }
  String wide = OsNameW(seven, kOsNameFull);
  String expected = String::FromW(u"Windows 7 Professional x64 Service Pack 1");
  EXPECT_EQ(0, wide.CompareW(expected));
}

// A name begins with a space so that it can be appended to the product name as it is. The rows sit
// at the edges of the gaps in the numbering, such as 18, 19, 20 and 33, 34, 35. A number without a
// name must give an empty string and not null, which EXPECT_STREQ would tell apart.
TEST(OsVersion, EditionNames) {
  struct Case {
    uint32_t number;
    const char* name;
  } cases[] = {{0, ""},
               {1, " Ultimate"},
               {18, " Cluster Server"},
               {19, ""},
               {20, " Storage Server Express"},
               {33, " Server Foundation"},
               {34, ""},
               {35, " for Windows Essential Server Solutions (without Hyper-V)"},
               {49, " Professional N"},
               {50, ""},
               {55, ""},
               {56, " MultiPoint Server"},
               {57, " MultiPoint Server (core)"},
               {58, ""},
               {62, ""},
               {63, " Small Business Server Premium (core)"},
               {64, " Cluster Server (without Hyper-V)"},
               {65, ""},
               {0xFFFFFFFFu, ""}};
  for (const Case& c : cases) EXPECT_STREQ(c.name, OsEditionName(c.number)) << c.number;
}

// FontsKey takes no snapshot and follows CurrentOs, so the override is the way to try both keys.
// The checks are EXPECT and not ASSERT, so a failure still reaches the reset.
TEST(OsVersion, OverrideAndFontsKey) {
  OsSnapshot me = Win9x(90);
  OverrideCurrentOs(&me);
  EXPECT_EQ(16u, OsFamilyBit(CurrentOs()));
  EXPECT_STREQ("Software\\Microsoft\\Windows\\CurrentVersion\\Fonts", FontsKey());
  OsSnapshot nt = Nt(5, 1);
  OverrideCurrentOs(&nt);
  EXPECT_STREQ("Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", FontsKey());
  // Null brings back the real system. Without this, later tests in the same process would go on
  // seeing the XP snapshot.
  OverrideCurrentOs(nullptr);
  EXPECT_EQ(ReadOsSnapshot().major, CurrentOs().major);
}

}  // namespace
