// The uninstaller's registry work against Wine's real registry: the file
// associations give back another program's keys exactly as they were and
// remove only the keys the installation made; the product key is deleted
// only when it is the product's own; the install-location value goes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/registry.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "uninstall/prior_version.h"
#include "uninstall/uninstall_data.h"
#include "uninstall/uninstall_steps.h"
#include "registry_tree.h"

namespace {

std::string Std(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

bool Exists(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

const char* const kOurKeys[] = {".psown-new", ".psown-ours", "PsOwn.Ours"};
const char* const kTheirKeys[] = {".psown-other", "PsOwn.Other", ".psown-bare", ".psown-old", "PsOwn.Old"};

// Another program's extension and type, with icon and verb; an extension of
// a third one that has no type of its own, only its list of programs.
void MakeTheirKeys() {
  SetRegistryText(HKEY_CLASSES_ROOT, ".psown-other", nullptr, "PsOwn.Other");
  SetRegistryText(HKEY_CLASSES_ROOT, ".psown-other", "Content Type", "audio/x-other");
  SetRegistryText(HKEY_CLASSES_ROOT, "PsOwn.Other", nullptr, "Other file");
  // The same icon as ours: nothing to back up, and still not ours to delete.
  SetRegistryText(HKEY_CLASSES_ROOT, "PsOwn.Other\\DefaultIcon", nullptr, "ours.exe,0");
  SetRegistryText(HKEY_CLASSES_ROOT, "PsOwn.Other\\shell\\open", nullptr, "&Play");
  SetRegistryText(HKEY_CLASSES_ROOT, "PsOwn.Other\\shell\\open\\command", nullptr, "other.exe \"%1\"");
  SetRegistryText(HKEY_CLASSES_ROOT, ".psown-bare\\OpenWithProgids", "Third.File", "");
}

std::string TheirTrees() {
  std::string out;
  for (const char* key : kTheirKeys) out += RegistryTree(HKEY_CLASSES_ROOT, key);
  return out;
}

class UninstallRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    CurrentInstallLog().failureSummary.Clear();
    st_.productName = "PsOwn Test";
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    for (const char* key : kOurKeys) RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
    for (const char* key : kTheirKeys) RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
  }
  // The associations as the uninstaller reads them from the record.
  Vector<AssociationEntry> Recorded() const {
    Vector<AssociationEntry> entries;
    const std::string text = Std(st_.associationRecords);
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      AssociationEntry entry;
      if (ParseAssociationLine(String(text.substr(at, end - at).c_str()), entry)) entries.Append(entry);
    }
    return entries;
  }
  SetupState st_;
};

AssociationRecord Association(const char* extension, const char* fileType, const char* verb) {
  AssociationRecord a;
  a.flags = 1;
  a.extension = extension;
  a.fileType = fileType;
  a.description = "Our file";
  a.verb = verb;
  a.verbLabel = "&Ours";
  a.command = "ours.exe \"%1\"";
  a.defaultIcon = "ours.exe,0";
  return a;
}

TEST_F(UninstallRegistry, AssociationsGiveBackOtherProgramsKeysAndRemoveOnlyTheirOwn) {
  struct Case {
    const char* what;
    AssociationRecord record;
    const char* changedKey;  // a key whose default value the installation sets
    const char* ours;        // to this
    int installs;
  } cases[] = {
      {"direct mode over the other program's type", Association(".psown-other", "", "open"),
       "PsOwn.Other\\shell\\open\\command", "ours.exe \"%1\"", 1},
      {"a type after \"!\" when the extension has one", Association(".psown-other", "!PsOwn.Ours", "open"),
       "PsOwn.Other\\shell", "open", 1},
      {"a verb of our own in the other program's type", Association(".psown-other", "", "edit"), "PsOwn.Other\\shell",
       "edit", 1},
      {"a type another program shares", Association(".psown-new", "PsOwn.Other", "open"), "PsOwn.Other", "Our file", 1},
      {"a type after \"!\" for an extension without one", Association(".psown-bare", "!PsOwn.Ours", "open"),
       ".psown-bare", "PsOwn.Ours", 1},
      {"the product's own extension and type, installed twice", Association(".psown-ours", "PsOwn.Ours", "open"),
       ".psown-ours", "PsOwn.Ours", 2},
      {"the other program's type, installed twice", Association(".psown-other", "", "open"),
       "PsOwn.Other\\shell\\open", "&Ours", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    MakeTheirKeys();
    const std::string before = TheirTrees();
    st_.associations.SetCount(0);
    st_.associations.Append(c.record);
    st_.associationRecords.Clear();
    for (int i = 0; i < c.installs; ++i) RegisterFileAssociations(st_);
    EXPECT_EQ(Std(FailureSummary()), "");
    // The installation did reach the keys the uninstaller must give back.
    char value[256] = {};
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, c.changedKey, value, &size), 0) << c.changedKey;
    EXPECT_STREQ(value, c.ours) << c.changedKey;

    RestoreAssociations(st_, Recorded());
    EXPECT_EQ(TheirTrees(), before);
    for (const char* key : kOurKeys) EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, key)) << key;
  }
}

TEST_F(UninstallRegistry, KeysOfAnInstallationThatDidNotMarkThemStay) {
  // An association written before its keys carried the product's mark: the
  // record cannot show that the keys are the product's.
  SetRegistryText(HKEY_CLASSES_ROOT, ".psown-old", nullptr, "PsOwn.Old");
  SetRegistryText(HKEY_CLASSES_ROOT, "PsOwn.Old\\shell\\open\\command", nullptr, "old.exe \"%1\"");
  SetRegistryText(HKEY_CLASSES_ROOT, "PsOwn.Old\\DefaultIcon", nullptr, "old.exe,0");
  const std::string before = TheirTrees();
  st_.associationRecords = ".psown-old~!~PsOwn.Old~!~open\r\n";
  RestoreAssociations(st_, Recorded());
  EXPECT_EQ(TheirTrees(), before);
}

// HKLM\Software and the user's Software: a canary of another program beside
// the product's key, and the shared trees.
class ProductKey : public ::testing::Test {
 protected:
  void SetUp() override {
    publisher_ = "PsOwn Publisher " + std::to_string(GetCurrentProcessId());
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      SetRegistryText(root, "Software\\" + publisher_ + "\\Other Product", "Setting", "theirs");
      SetRegistryText(root, "Software\\" + publisher_ + "\\Product\\Deeper", "Value", "ours");
    }
  }
  void TearDown() override {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteTreeA(root, ("Software\\" + publisher_).c_str());
  }
  std::string publisher_;
};

TEST_F(ProductKey, OnlyTheProductsOwnTreeGoes) {
  const std::string shared[] = {"Software\\Microsoft\\Windows\\CurrentVersion", "Software\\Classes\\CLSID",
                                "Software\\Wine"};
  const std::string refused[] = {"\\", publisher_ + "\\", "\\" + publisher_, publisher_ + "\\\\Product", "Microsoft",
                                 "classes", publisher_ + "\\..", "."};
  for (const std::string& key : refused) {
    SCOPED_TRACE(key);
    DeleteProductRegistry(String(key.c_str()), kRegistryAccess);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      EXPECT_TRUE(Exists(root, "Software\\" + publisher_ + "\\Other Product"));
      EXPECT_TRUE(Exists(root, "Software\\" + publisher_ + "\\Product\\Deeper"));
    }
    for (const std::string& k : shared) EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, k)) << k;
  }

  DeleteProductRegistry(String((publisher_ + "\\Product").c_str()), kRegistryAccess);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    EXPECT_FALSE(Exists(root, "Software\\" + publisher_ + "\\Product"));
    EXPECT_TRUE(Exists(root, "Software\\" + publisher_ + "\\Other Product"));
  }
}

TEST_F(ProductKey, TheInstallLocationValueGoes) {
  const std::string key = "Software\\" + publisher_ + "\\Product";
  SetupState st;
  st.installLocationValue = String(("HKCU\\" + key + "\\Location").c_str());
  RecordInstallLocationValue(st);
  ASSERT_EQ(st.uninstallItems.Count(), 1);
  // And the form that records of earlier installations hold.
  SetupState::UninstallItem& earlier = st.uninstallItems.AppendNew();
  earlier.kind = kUninstallRegistry;
  earlier.path = String(("HKLM\\" + key + "\\Location").c_str());
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) SetRegistryText(root, key, "Location", "C:\\Product");

  Vector<String> paths;
  for (int32_t i = 0; i < st.uninstallItems.Count(); ++i) paths.Append(st.uninstallItems[i].path);
  DeleteRegistryValues(paths);
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h), 0);
    EXPECT_EQ(RegQueryValueExA(h, "Location", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
  }
}

}  // namespace
