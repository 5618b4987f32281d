#include "engine/load_package.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/checksum.h"
#include "load_fixture.h"
#include "../package/package_writer.h"

using namespace testpkg;

namespace {

// The checksum is taken from the block as passed, after any damage, so code 25 cannot hide the
// code a case expects. The String gets an explicit length because the block may contain zero
// bytes.
int Read(SetupState& st, const Bytes& block) {
  st.settingsWord = PackageChecksum(block.data(), block.size());
  return LoadSettings(st, String(reinterpret_cast<const char*>(block.data()), int32_t(block.size())), Log());
}

// Makes UTF-16 text comparable with a plain literal; a unit of 0x80 or above becomes '?', so such
// text cannot match by accident.
std::string Narrow(const String& wide) {
  std::string out;
  for (int32_t i = 0; i < wide.LengthW(); ++i) out += char(wide.TextW()[i] < 0x80 ? wide.TextW()[i] : '?');
  return out;
}

}  // namespace

TEST(LoadSettings, ReadsEveryFieldInOrder) {
  Log() = TestLoadSystem();
  Settings s;
  // These two flags make the loader take the master product texts and the uninstaller icon, which
  // are checked below as "Master Product" and "UNICO". Without them both stay empty.
  s.productFlags = FlagMask(kFlagMasterProduct) | FlagMask(kFlagMakeUninstaller);
  s.readmes = {"Readme A", "Readme B"};
  s.bitmap = "BMPDATA";
  s.copyrightPos = 2;
  s.sharedPath = "Shared";
  // Two records, so that the checks on index 1 fail if the first record is read with the wrong
  // length.
  s.deletions = 2;
  s.programs = 2;
  SetupState st;
  // An assertion that stops the test, since the checks below index into lists that a failed load
  // would leave short.
  ASSERT_EQ(Read(st, SettingsBlock(s)), 0);

  EXPECT_EQ(st.ProductFlags, s.productFlags);
  EXPECT_STREQ(st.TaskbarText.Text(), "Taskbar");
  EXPECT_EQ(st.TitleSize, 24.0);
  EXPECT_EQ(st.progressPosition, 2u);
  EXPECT_EQ(st.stageMinimumTime, 100);
  EXPECT_EQ(st.uninstallerFileDate.year, 2020);
  EXPECT_EQ(st.uninstallerFileDate.second, 9);
  EXPECT_STREQ(st.productName.Text(), "Tool");
  EXPECT_STREQ(st.productDescription.Text(), "Tool");  // empty: the product name
  // A shared folder named by the package goes under Common Files; the publisher fallback in the
  // next test yields the bare name "Acme" instead.
  EXPECT_STREQ(st.SharedPath.Text(), "C:\\Common Files\\Shared");
  // Publisher and product joined by a backslash.
  EXPECT_STREQ(st.ProductStartMenu.Text(), "Acme\\Tool");
  EXPECT_EQ(Narrow(st.DisplayVersionWide), "1.2.3");
  EXPECT_STREQ(st.defaultInstallDir.Text(), "C:\\Program Files (x86)\\Tool");
  EXPECT_EQ(st.licenseTexts.Count(), 1);
  ASSERT_EQ(st.readmeTexts.Count(), 2);
  EXPECT_STREQ(st.readmeTexts[1].Text(), "Readme B");
  EXPECT_STREQ(st.uninstallKeyName.Text(), "Tool");
  EXPECT_STREQ(st.headerTitle.Text(), "Setup of Tool");  // placeholders after the table
  // Derived rather than read: setting only s.bottom to 1 in the next test turns it false.
  EXPECT_TRUE(st.MonoColor);
  EXPECT_STREQ(st.backgroundBitmap.Text(), "BMPDATA");
  EXPECT_EQ(st.BitmapTPI, 7);
  EXPECT_EQ(st.CopyrightSize, 9.5);
  EXPECT_STREQ(st.CopyrightFont.Text(), "Tahoma");
  EXPECT_STREQ(st.masterProductName.Text(), "Master Product");
  EXPECT_STREQ(st.desktopFolderIcon.Text(), "ICO1");
  EXPECT_STREQ(st.reinstallBatch.Text(), "reinstall");
  EXPECT_EQ(st.excludedSystems, 0x24u);
  EXPECT_EQ(st.adminRequirement, 2);
  EXPECT_STREQ(st.NotifyURL.Text(), "http://n/un");
  EXPECT_STREQ(st.packagePassword.Text(), "secret");
  EXPECT_STREQ(st.firewallEntries.Text(), "tool.exe;Tool;0;1");
  EXPECT_EQ(st.extraSpace, 1000);
  EXPECT_EQ(st.pageLayouts[kLayoutSummary], 1);
  EXPECT_STREQ(st.uninstallerIcon.Text(), "UNICO");
  ASSERT_EQ(st.deletions.Count(), 2);
  EXPECT_STREQ(st.deletions[1].path.Text(), "old1.txt");
  EXPECT_EQ(st.deletions[1].flags, 4);
  ASSERT_EQ(st.associations.Count(), 1);
  EXPECT_STREQ(st.associations[0].command.Text(), "tool.exe \"%1\"");
  EXPECT_STREQ(st.associations[0].defaultIcon.Text(), "tool.exe,0");
  ASSERT_EQ(st.shortcuts.Count(), 1);
  const ShortcutRecord& sc = st.shortcuts[0];
  // U+00FC takes two bytes in UTF-8 but one unit in UTF-16, so the length of 3 counts units, not
  // bytes.
  EXPECT_EQ(sc.name.LengthW(), 3);
  EXPECT_EQ(sc.name.TextW()[1], u'\u00FC');  // UTF-8 name made UTF-16
  EXPECT_TRUE(sc.desktop && !sc.startMenu && sc.startup && sc.keep && sc.expandTarget);
  EXPECT_EQ(sc.windowState, 2);
  EXPECT_STREQ(sc.extraFolder.Text(), "extra");
  // Unlike the header title, this text still has its placeholder when the load returns.
  EXPECT_STREQ(st.rootShortcutName.Text(), "Tool on <product>");
  EXPECT_STREQ(st.uninstallValues[0].data.Text(), "http://acme");
  EXPECT_STREQ(st.productIcon.Text(), "PRODICO");
  ASSERT_EQ(st.programsToClose.Count(), 2);
  EXPECT_STREQ(st.programsToClose[1].windowTitle.Text(), "*Tool");
  EXPECT_EQ(st.programsToClose[1].when, 3);
  EXPECT_EQ(Log().backgroundWindows, 1);
}

TEST(LoadSettings, LoadTimeDerivations) {
  Log() = TestLoadSystem();
  struct Case {
    std::function<void(Settings&, SetupState&)> setup;
    std::function<void(const SetupState&)> check;
  } const cases[] = {
      // Start-menu group and shared folder fall back to the publisher.
      // The shared folder is always below its base, with or without an
      // uninstaller: never relative to the current directory.
      {[](Settings& s, SetupState&) { s.publisher = ""; },
       [](const SetupState& st) {
         EXPECT_STREQ(st.ProductStartMenu.Text(), "Tool");
         EXPECT_STREQ(st.SharedPath.Text(), "C:\\Common Files\\Tool");
       }},
      {[](Settings& s, SetupState&) { s.publisher = "  "; },
       [](const SetupState& st) { EXPECT_STREQ(st.SharedPath.Text(), "C:\\Common Files\\Tool"); }},
      {[](Settings&, SetupState&) {},
       [](const SetupState& st) { EXPECT_STREQ(st.SharedPath.Text(), "C:\\Common Files\\Acme"); }},
      {[](Settings& s, SetupState&) { s.sharedPath = "Shared\\Lib"; },
       [](const SetupState& st) { EXPECT_STREQ(st.SharedPath.Text(), "C:\\Common Files\\Shared\\Lib"); }},
      {[](Settings& s, SetupState&) { s.sharedPath = "D:\\Lib"; },
       [](const SetupState& st) { EXPECT_STREQ(st.SharedPath.Text(), "D:\\Lib"); }},
      // /n wins over the package's name, and the fallbacks use it.
      {[](Settings&, SetupState& st) { st.productName = "Named"; },
       [](const SetupState& st) {
         EXPECT_STREQ(st.productName.Text(), "Named");
         EXPECT_STREQ(st.packageProductName.Text(), "Tool");
         EXPECT_STREQ(st.uninstallKeyName.Text(), "Named");
       }},
      // No product name at all: empty texts stay empty.
      {[](Settings& s, SetupState&) { s.product = ""; s.publisher = ""; },
       [](const SetupState& st) {
         EXPECT_TRUE(st.productName.IsEmpty());
         EXPECT_TRUE(st.ProductStartMenu.IsEmpty());
       }},
      {[](Settings& s, SetupState&) { s.defaultDir = "<MASTER>"; },
       [](const SetupState& st) { EXPECT_STREQ(st.defaultInstallDir.Text(), "<MASTER>"); }},
      {[](Settings& s, SetupState&) { s.defaultDir = "HKLM\\Software\\X"; },
       [](const SetupState& st) { EXPECT_STREQ(st.defaultInstallDir.Text(), "HKLM\\Software\\X"); }},
      {[](Settings& s, SetupState&) { s.defaultDir = "hklm\\Software\\X"; },
       [](const SetupState& st) { EXPECT_STREQ(st.defaultInstallDir.Text(), "C:\\Program Files (x86)\\hklm\\Software\\X"); }},
      {[](Settings& s, SetupState&) { s.defaultDir = "<OS>\\Tool"; },
       [](const SetupState& st) { EXPECT_STREQ(st.defaultInstallDir.Text(), "C:\\Windows\\Tool"); }},
      // A 64-bit product: redirection off, the 64-bit Program Files.
      {[](Settings& s, SetupState&) { s.bitness = 1; },
       [](const SetupState& st) {
         EXPECT_EQ(Log().redirections, 1);
         EXPECT_FALSE(st.fsRedirectionFailed);
         EXPECT_STREQ(st.defaultInstallDir.Text(), "C:\\Program Files\\Tool");
       }},
      {[](Settings& s, SetupState&) { s.bitness = 1; Log().redirectionOk = false; },
       [](const SetupState& st) { EXPECT_TRUE(st.fsRedirectionFailed); }},
      // Automatic-mode override.
      {[](Settings& s, SetupState& st) { s.autoOverride = 2; st.automaticMode = true; },
       [](const SetupState& st) { EXPECT_FALSE(st.automaticMode); }},
      {[](Settings& s, SetupState&) { s.autoOverride = 1; }, [](const SetupState& st) { EXPECT_TRUE(st.automaticMode); }},
      {[](Settings& s, SetupState& st) { s.autoOverride = 3; st.automaticMode = true; },
       [](const SetupState& st) { EXPECT_TRUE(st.automaticMode); }},
      // Button pictures need Vista.
      {[](Settings&, SetupState& st) { st.ProductFlags2 = 0x1400; Log().vista = false; },
       [](const SetupState& st) { EXPECT_EQ(st.ProductFlags2, 0x1000u); }},
      {[](Settings&, SetupState& st) { st.ProductFlags2 = 0x1400; },
       [](const SetupState& st) { EXPECT_EQ(st.ProductFlags2, 0x1400u); }},
      // No background window with bit 29.
      {[](Settings& s, SetupState&) { s.productFlags = FlagMask(kFlagNoBackgroundWindow); },
       [](const SetupState&) { EXPECT_EQ(Log().backgroundWindows, 0); }},
      {[](Settings& s, SetupState&) { s.bottom = 1; }, [](const SetupState& st) { EXPECT_FALSE(st.MonoColor); }},
      // Without bit 16 there are no master texts; without bit 2 no uninstaller icon.
      {[](Settings&, SetupState&) {},
       [](const SetupState& st) {
         EXPECT_TRUE(st.masterProductKey.IsEmpty());
         EXPECT_TRUE(st.uninstallerIcon.IsEmpty());
       }},
      {[](Settings& s, SetupState&) { s.deletions = 0; s.programs = 0; s.associations = 0; s.shortcuts = 0; },
       [](const SetupState& st) { EXPECT_TRUE(st.deletions.IsEmpty() && st.programsToClose.IsEmpty()); }},
      {[](Settings& s, SetupState&) { s.deletions = kMaxDeletions; s.programs = kMaxProgramsToClose; },
       [](const SetupState& st) { EXPECT_EQ(st.deletions.Count(), kMaxDeletions); }},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    Log() = TestLoadSystem();
    Settings s;
    SetupState st;
    c.setup(s, st);
    ASSERT_EQ(Read(st, SettingsBlock(s)), 0);
    c.check(st);
  }
}

TEST(LoadSettings, EveryBrokenRuleHasItsCode) {
  Log() = TestLoadSystem();
  struct Case {
    int code;
    std::function<void(Settings&)> breakIt;
  } const cases[] = {
      {19, [](Settings& s) { s.stageTime = 10000; }},
      {24, [](Settings& s) { s.licenseCount = 21; }},
      {24, [](Settings& s) { s.licenses.clear(); s.licenseCount = 0x80000000u; }},  // negative
      {26, [](Settings& s) { s.readmeCount = 21; }},
      {39, [](Settings& s) { s.bitmapSize = 101; }},
      {39, [](Settings& s) { s.bitmapSize = -1; }},
      {38, [](Settings& s) { s.deletions = kMaxDeletions + 1; }},
      {36, [](Settings& s) { s.associationCount = 1001; }},
      {48, [](Settings& s) { s.shortcutCount = 1001; }},
      {37, [](Settings& s) { s.uninstallValueCount = 1001; }},
      {41, [](Settings& s) { s.programs = kMaxProgramsToClose + 1; }},
      {30, [](Settings& s) { s.languageCount = 0; }},
      {30, [](Settings& s) { s.languageCount = 201; }},
      {31, [](Settings& s) { s.messageCount = 0; }},
      {31, [](Settings& s) { s.messageCount = 10001; }},
      {32, [](Settings& s) { s.endMarker = 0; }},
      // Names the engine joins to the user's folders.
      {kCorruptUnsafeName, [](Settings& s) { s.startMenu = "..\\..\\..\\..\\..\\..\\Documents"; }},
      {kCorruptUnsafeName, [](Settings& s) { s.startMenu = "Acme\\com1"; }},
      {kCorruptUnsafeName, [](Settings& s) { s.shortcutName = "..\\evil"; }},
      {kCorruptUnsafeName, [](Settings& s) { s.shortcutName = "Tool:x"; }},
      {kCorruptUnsafeName, [](Settings& s) { s.extraFolder = "%DesktopDir%\\nul"; }},
      {kCorruptUnsafeName, [](Settings& s) { s.desktopFolder = "..\\..\\Documents"; }},
      {kCorruptUnsafeName, [](Settings& s) { s.uninstallSubdir = "..\\..\\Windows"; }},
      {kCorruptUnsafeName, [](Settings& s) { s.uninstallerName = "..\\evil.exe"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Settings s;
    c.breakIt(s);
    SetupState st;
    EXPECT_EQ(Read(st, SettingsBlock(s)), c.code);
  }
}

TEST(LoadSettings, ChecksumIsCheckedAfterFieldSix) {
  Log() = TestLoadSystem();
  Bytes block = SettingsBlock(Settings());
  SetupState st;
  // One more than the true checksum, with the block itself intact.
  st.settingsWord = PackageChecksum(block.data(), block.size()) + 1;
  EXPECT_EQ(LoadSettings(st, String(reinterpret_cast<const char*>(block.data()), int32_t(block.size())), Log()), 25);
  EXPECT_EQ(Log().backgroundWindows, 1);  // the window comes before the check
  // A failed load does not undo its work: fields read before the checksum keep their values in the
  // state.
  EXPECT_STREQ(st.TaskbarText.Text(), "Taskbar");
  // The same block gives 100 here when its checksum matches.
  EXPECT_EQ(st.stageMinimumTime, 0);  // nothing after it was read
}

// Read computes a new checksum for each shortened block, so the cut is not caught by code 25 and
// has to be caught by a later rule. The full length is left out of the loop, since that block is
// valid.
TEST(LoadSettings, ABlockThatEndsEarlyFailsALaterRule) {
  Log() = TestLoadSystem();
  Bytes full = SettingsBlock(Settings());
  // Every cut point: zeros are read past the end, so a count rule or the
  // end marker rejects the block; nothing is read outside it (ASan).
  for (size_t cut = 0; cut < full.size(); ++cut) {
    Bytes part(full.begin(), full.begin() + cut);
    SetupState st;
    int code = Read(st, part);
    EXPECT_NE(code, 0) << cut;
  }
}
