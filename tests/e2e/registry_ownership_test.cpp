// The uninstaller removes only the registry keys and values the installation
// made, under Wine: a machine with other programs' keys under Software (the
// machine's and the user's) and another program's file type with its icon
// and verb; packages made by psbuild that associate over that type, share
// it, or name a product key that is not the product's own (edited into the
// uninstall entry, since psbuild refuses such keys). After each installation
// and uninstallation every key and value of the others is as before, and the
// product's own are gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "message_box_probe.h"
#include "registry_tree.h"
#include "test_files.h"

namespace {

const wchar_t kProduct[] = L"Ownership Test";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ownership Test";
const char kProductKey[] = "Software\\Parnassel Tests\\Ownership Test";
const char kLocationKey[] = "Software\\Parnassel Tests Location";

bool Exists(HKEY root, const std::string& key, REGSAM view = 0) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool HasValue(HKEY root, const std::string& key, const char* name) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  bool found = RegQueryValueExA(h, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(h);
  return found;
}

// The other programs' keys, made afresh before each row.
struct Canary {
  HKEY root;
  const char* key;
};
const Canary kCanaries[] = {
    {HKEY_CLASSES_ROOT, ".aud6"},
    {HKEY_CLASSES_ROOT, "Other.Six"},
    {HKEY_LOCAL_MACHINE, "Software\\Other Vendor"},
    {HKEY_CURRENT_USER, "Software\\Other Vendor"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Other Vendor Canary"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Other Vendor Canary"},
    {HKEY_LOCAL_MACHINE, "Software\\Classes\\Other.Canary"},
};

void MakeCanaries() {
  SetRegistryText(HKEY_CLASSES_ROOT, ".aud6", nullptr, "Other.Six");
  SetRegistryText(HKEY_CLASSES_ROOT, ".aud6", "Content Type", "audio/x-six");
  SetRegistryText(HKEY_CLASSES_ROOT, "Other.Six", nullptr, "Other audio");
  SetRegistryText(HKEY_CLASSES_ROOT, "Other.Six\\DefaultIcon", nullptr, "C:\\Other\\six.exe,1");
  SetRegistryText(HKEY_CLASSES_ROOT, "Other.Six\\shell\\open", nullptr, "&Play");
  SetRegistryText(HKEY_CLASSES_ROOT, "Other.Six\\shell\\open\\command", nullptr, "\"C:\\Other\\six.exe\" \"%1\"");
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    SetRegistryText(root, "Software\\Other Vendor\\Other App\\Settings", "Theme", "dark");
    SetRegistryText(root, "Software\\Microsoft\\Other Vendor Canary", "Kept", "yes");
  }
  SetRegistryText(HKEY_LOCAL_MACHINE, "Software\\Classes\\Other.Canary\\shell\\open\\command", nullptr, "canary.exe");
}

std::string CanaryTrees() {
  std::string out;
  for (const Canary& c : kCanaries) out += RegistryTree(c.root, c.key);
  return out;
}

void RemoveTraces() {
  for (const Canary& c : kCanaries) RegDeleteTreeA(c.root, c.key);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteTreeA(root, kProductKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, kLocationKey);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".psown");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".psown2");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "ParnasselTests.Owned");
  ForgetInstalledProduct(kProduct);
}

// The product's own association: its extension and type are new.
const char kOwnAssociation[] = R"(
[[association]]
extension = ".psown"
file_type = "ParnasselTests.Owned"
description = "Owned file"
verb = "open"
verb_label = "&Open"
command = "\"%InstallDir%\\readme.txt\" \"%1\""
icon = "%InstallDir%\\readme.txt,0"
default_verb = true
)";

std::string Project(const std::string& associations) {
  return std::string(R"([product]
name = "Ownership Test"
publisher = "Parnassel Tests"
version = "1.0"
install_dir = "Parnassel Tests\\Ownership Test"
registry_key = "Parnassel Tests\\Ownership Test"
install_location_value = "HKCU\\Software\\Parnassel Tests Location\\Folder"
uninstall_subdir = "uninstall"
flags = ["uninstaller", "uninstaller-image", "no-background-window", "record-install-location"]

[[registry]]
key = "\\HKAU\\Software\\Parnassel Tests\\Ownership Test\\Profiles"
value = "Folder"
type = "sz"
data = "%InstallDir%"

[[files]]
source = "readme.txt"
name = "readme.txt"
)") + kOwnAssociation +
         associations;
}

class RegistryOwnership : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"ps-e2e-ownership-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
    PutText(root_ + L"\\readme.txt", "readme\r\n");
    RemoveTraces();
  }
  void TearDown() override {
    RemoveTraces();
    RemoveTree(root_);
  }
  std::wstring root_;
};

TEST_F(RegistryOwnership, UninstallationLeavesOtherProgramsKeysAsTheyWere) {
  struct Row {
    const char* what;
    std::string associations;  // besides the product's own
    const char* editedProductKey;  // written into the uninstall entry after the installation
  } rows[] = {
      {"the product key is \"\\\" in the entry", "", "\\"},
      {"the product key is \"Microsoft\" in the entry", "", "Microsoft"},
      {"the product key is \"Classes\" in the entry", "", "Classes"},
      {"a product key with a trailing backslash in the entry", "", "Other Vendor\\"},
      {"direct mode over the other program's type",
       "[[association]]\nextension = \".aud6\"\nverb = \"open\"\nverb_label = \"&Ours\"\n"
       "command = \"ours.exe \\\"%1\\\"\"\nicon = \"ours.exe,0\"\ndefault_verb = true\n",
       nullptr},
      {"a \"!\" type over the other program's type",
       "[[association]]\nextension = \".aud6\"\nfile_type = \"!ParnasselTests.Owned\"\nverb = \"listen\"\n"
       "verb_label = \"&Listen\"\ncommand = \"ours.exe \\\"%1\\\"\"\nicon = \"ours.exe,0\"\ndefault_verb = true\n",
       nullptr},
      {"the other program's type shared by a new extension",
       "[[association]]\nextension = \".psown2\"\nfile_type = \"Other.Six\"\ndescription = \"Our audio\"\n"
       "verb = \"open\"\nverb_label = \"&Ours\"\ncommand = \"ours.exe \\\"%1\\\"\"\n",
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RemoveTraces();
    MakeCanaries();
    const std::string before = CanaryTrees();
    ASSERT_FALSE(before.empty());

    PutText(root_ + L"\\ownership.toml", Project(row.associations));
    const std::wstring setup = root_ + L"\\ownership-setup.exe";
    ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root_ + L"\\ownership.toml\" -o \"" + setup +
                       L"\" --engine \"" + EnginePath() + L"\""),
              0);
    const std::wstring dir = root_ + L"\\Ownership Test";
    ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + dir + L"\""), 1);
    ASSERT_TRUE(Exists(HKEY_LOCAL_MACHINE, kProductKey));
    ASSERT_TRUE(Exists(HKEY_CLASSES_ROOT, "ParnasselTests.Owned\\shell\\open\\command"));
    ASSERT_TRUE(HasValue(HKEY_CURRENT_USER, kLocationKey, "Folder"));
    if (row.editedProductKey) {
      SetRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey, "ProductRegistry", row.editedProductKey, KEY_WOW64_32KEY);
    }
    if (!row.associations.empty()) {
      EXPECT_NE(CanaryTrees(), before);  // the installation did reach them
    }

    const std::wstring uninstall = UninstallCommand(kProduct, L"QuietUninstallString");
    ASSERT_FALSE(uninstall.empty());
    EXPECT_EQ(RunToEnd(uninstall), 0);

    EXPECT_EQ(CanaryTrees(), before);
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "CLSID"));
    // The product's own: its association, its key (unless the entry was made
    // to name another), the install-location value, the entry.
    for (const char* own : {".psown", ".psown2", "ParnasselTests.Owned"}) {
      EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, own)) << own;
    }
    if (!row.editedProductKey) {
      EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, kProductKey));
      EXPECT_FALSE(Exists(HKEY_CURRENT_USER, kProductKey));
    }
    EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kLocationKey, "Folder"));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY));
  }
}

}  // namespace
