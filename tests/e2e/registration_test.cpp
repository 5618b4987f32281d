// An installer package of our own (made with wixl) installed by a silent
// setup.exe under Wine: the Windows Installer really installs it, the log
// says so, Uninstall.DAT records it, and the uninstallation's removal of the
// recorded packages really removes it again.
#include <gtest/gtest.h>
#include <windows.h>

#include <msi.h>

#include <string>

#include "message_box_probe.h"
#include "test_files.h"
#include "engine/install_log.h"
#include "engine/registration.h"
#include "engine/setup_state.h"

namespace {

// The test goes from a package file to a built installer, a silent installation and finally a
// direct call of the engine's removal code in this process. The record line it expects in
// Uninstall.DAT is the same string it later hands to the removal, which ties the two halves
// together. Installed products outlive the process, so the fixture clears them before and after
// the test.
const wchar_t kProduct[] = L"Registration Test";
// Passed to Windows Installer calls that take a product code, so it must equal the one inside
// ps_test_package.msi.
const wchar_t kPackageCode[] = L"{7A8B9C0D-1E2F-4A3B-8C4D-5E6F70819202}";

std::wstring TempRoot() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring root = std::wstring(dir) + L"ps-e2e-registration-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

std::wstring BesideTests(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  return path.substr(0, path.rfind(L'\\') + 1) + name;
}

// An advertised, absent or unknown product counts as not installed.
bool PackageInstalled() { return MsiQueryProductStateW(kPackageCode) == INSTALLSTATE_DEFAULT; }

class InstallerPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = TempRoot();
    ForgetInstalledProduct(kProduct);
    // A package left by an interrupted run would fail the check made just before the installation.
    if (PackageInstalled()) MsiConfigureProductW(kPackageCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);
  }
  void TearDown() override {
    // Does something only when the test stopped between installing and removing.
    if (PackageInstalled()) MsiConfigureProductW(kPackageCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);
    ForgetInstalledProduct(kProduct);
    RemoveTree(root_);
  }
  std::wstring root_;
};

TEST_F(InstallerPackage, InstalledByTheSetupAndRemovedFromItsRecord) {
  // The project names its source as plain "package.msi", so the copy lies beside the project file.
  ASSERT_TRUE(CopyFileW(BesideTests(L"ps_test_package.msi").c_str(), (root_ + L"\\package.msi").c_str(), FALSE));
  PutText(root_ + L"\\registration.toml",
          "[product]\n"
          "name = \"Registration Test\"\n"
          "version = \"1.0\"\n"
          "install_dir = \"Parnassel Tests\\\\Registration Test\"\n"
          "uninstall_subdir = \"uninstall\"\n"
          "flags = [\"uninstaller\", \"always-write-log\"]\n"
          "\n"
          "[[files]]\n"
          "source = \"package.msi\"\n"
          "kind = \"installer-package\"\n"
          "flags = [\"record-installer-package\"]\n"
          "ui_level = 2\n");
  const std::wstring setup = root_ + L"\\registration-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root_ + L"\\registration.toml\" -o \"" +
                     setup + L"\" --engine \"" + EnginePath() + L"\""),
            0);
  ASSERT_FALSE(PackageInstalled());

  const std::wstring dir = root_ + L"\\Registration Test";
  // Success is 1 for the installer but 0 for psbuild above.
  ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + dir + L"\"", 180000), 1);
  EXPECT_TRUE(PackageInstalled());
  const std::string package = Ansi(dir + L"\\package.msi");
  std::string log = LoadBytes(dir + L"\\uninstall\\Install.LOG");
  EXPECT_NE(log.find("Installing MSI package \"" + package + "\"...OK\r\n"), std::string::npos) << log;
  // Quoted path, comma, then the project's ui_level of 2.
  const std::string record = "\"" + package + "\",2";
  std::string data = LoadBytes(dir + L"\\uninstall\\Uninstall.DAT");
  // The leading line break makes sure [MSI] starts a line, with the record directly below it.
  EXPECT_NE(data.find("\r\n[MSI]\r\n" + record), std::string::npos) << data;

  // The uninstallation's step, with the record's line.
  SetupState state;
  Vector<String> lines;
  lines.Append(String(record.c_str()));
  RemoveInstallerPackages(state, lines);
  // The removal takes the line it handled out of the list, so an empty list and an empty failure
  // summary go with success; the product state checked last is the real proof.
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(std::string(FailureSummary().Text()), "");
  EXPECT_FALSE(PackageInstalled());
}

}  // namespace
