/*
 * Drives CheckChosenDirectory and RequiredSpace without touching a real disk. A scripted
 * DirectorySystem answers the questions about drives, space and folders, and records errors,
 * questions and created folders as UTF-16 text. A directory test loads recognisable message texts
 * into a new state, bends a few of the fake's answers, runs the check and compares the verdict
 * with the recorded lists. The fake's defaults describe a local, writable drive with ample room,
 * so whatever a case changes decides its outcome.
 */
#include "engine/install_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/package_format.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {

String W(const char16_t* text) { return String::FromW(reinterpret_cast<const wchar16*>(text)); }

std::u16string U(const String& w) { return std::u16string(reinterpret_cast<const char16_t*>(w.TextW()), w.LengthW()); }

// Every message the directory checks use, its number in its text, with the
// arguments it takes.
void SetCheckMessages(SetupState& st) {
  // The number is plain text in the message, so a recorded string tells which message was chosen
  // and whether its arguments arrived in order. "Q" and "C24" serve as captions of the yes/no
  // questions.
  const struct {
    int n;
    const char* text;
  } messages[] = {{kMsgDirInvalid, "M14"},          {kMsgDriveMissing, "M16 %c"},
                  {kMsgDirIsRoot, "M17"},           {kMsgDirIsProgramFiles, "M18 %s"},
                  {kMsgDiskSpaceLow, "M19 %s %c %s"}, {kMsgQuestionCaption, "Q"},
                  {kMsgConfirmExistingDir, "M22 %s"}, {kMsgConfirmNewDir, "M23 %s"},
                  {kMsgChooseDirSubtitle, "C24"},   {kMsgDirCreateFailed, "M25"},
                  {kMsgDirNetwork, "M66"},          {kMsgDirNotWritable, "M73 %s"},
                  {kMsgDriveUnusable, "M96 %c"}};
  for (const auto& m : messages) SetMessage(st, m.n, String(m.text));
}

// Set the public fields before the check runs. Apart from LongPathW and the recording in
// MakeDirectory, the answers do not depend on the drive or path passed in, so one fake describes
// one situation.
class FakeDirectories : public DirectorySystem {
 public:
  bool driveExists = true;
  bool network = false;
  bool writable = true;
  bool removable = false;
  uint32_t cluster = 4096;
  bool freeKnown = true;
  // 2 to the 40th bytes. The cast comes before the shift because shifting a 32-bit int by 40 is
  // undefined.
  int64_t freeBytes = int64_t(1) << 40;
  String programFiles = W(u"C:\\Program Files");
  // Independent of made: a successful MakeDirectory does not turn this to true.
  bool exists = false;
  bool makeWorks = true;
  bool canCreate = true;
  bool answer = true;

  std::vector<std::u16string> errors;
  std::vector<std::u16string> questions;
  std::vector<std::u16string> made;

  bool DriveExists(wchar16) override { return driveExists; }
  bool IsNetworkDrive(wchar16) override { return network; }
  bool VolumeWritable(const String&) override { return writable; }
  bool IsRemovableDrive(const String&) override { return removable; }
  uint32_t ClusterSize(const String&) override { return cluster; }
  bool FreeSpace(const String&, int64_t& bytes) override {
    // Filled in even when freeKnown is false, so a caller has to go by the return value.
    bytes = freeBytes;
    return freeKnown;
  }
  String ProgramFilesW() override { return programFiles; }
  // Long forms: one short name the system would expand.
  String LongPathW(const String& path) override {
    // An exact comparison of the whole path. "c:\program files\" comes back unchanged, so the
    // check itself has to cope with its letter case and trailing backslash.
    return U(path) == u"C:\\PROGRA~1" ? W(u"C:\\Program Files") : path;
  }
  bool DirectoryExists(const String&) override { return exists; }
  bool MakeDirectory(const String& path, String& errorText) override {
    // A failed attempt leaves its reason in errorText and nothing in made.
    if (!makeWorks) {
      errorText = W(u"Access is denied.");
      return false;
    }
    made.push_back(U(path));
    return true;
  }
  bool CanCreateFileIn(const String&) override { return canCreate; }
  void ShowError(const String& text) override { errors.push_back(U(text)); }
  bool AskYesNo(const String& text, const String& caption) override {
    // Text and caption are joined, so one comparison covers both.
    questions.push_back(U(text) + u" | " + U(caption));
    return answer;
  }
};

TEST(RequiredSpace, RoundsEachFileToTheCluster) {
  // Four 32-bit sizes, low byte first: 00 10 00 00 is 0x1000, or 4096.
  const uint8_t sizes[] = {1, 0, 0, 0, 0x00, 0x10, 0, 0, 0x01, 0x10, 0, 0, 0, 0, 0, 0};  // 1, 4096, 4097, 0
  SetupState st;
  st.fileSizes = sizes;
  st.fileCount = 4;
  st.uninstallerImageSize = 100000;
  st.extraSpace = 7;
  // The sizes round to 4096, 4096, 8192 and 0; an empty file takes no cluster. The uninstaller
  // image and the extra space are added unrounded, which makes 116391.
  EXPECT_EQ(RequiredSpace(st, 4096), 100000 + 4096 + 4096 + 8192 + 7);
  EXPECT_EQ(RequiredSpace(st, 0), RequiredSpace(st, 4096));  // unknown cluster
  // Here 1 rounds to 512, 4096 is exactly 8 clusters, and 4097 needs 9, or 4608.
  EXPECT_EQ(RequiredSpace(st, 512), 100000 + 512 + 4096 + 4608 + 7);
}

TEST(ChosenDirectory, AcceptsAndCreatesAWritableNewFolder) {
  SetupState st;
  SetCheckMessages(st);
  FakeDirectories fake;
  EXPECT_TRUE(CheckChosenDirectory(st, W(u"D:\\Apps\\Product"), fake));
  EXPECT_TRUE(fake.errors.empty());
  EXPECT_TRUE(fake.questions.empty());
  EXPECT_EQ(fake.made, std::vector<std::u16string>{u"D:\\Apps\\Product"});
  EXPECT_EQ(st.requiredSpace, 0);
}

TEST(ChosenDirectory, EachRefusalShowsItsMessage) {
  // The setups capture nothing, so they convert to plain function pointers and can change only
  // their two arguments. M18 shows the folder as the system spells it, not as it was typed:
  // "c:\program files\" yields "C:\Program Files".
  const struct {
    const char* name;
    const char16_t* path;
    void (*setup)(FakeDirectories&, SetupState&);
    const char16_t* error;
  } cases[] = {
      {"relative", u"Apps\\Product", [](FakeDirectories&, SetupState&) {}, u"M14\r\n\r\nApps\\Product"},
      {"bad character", u"D:\\Ap?ps", [](FakeDirectories&, SetupState&) {}, u"M14\r\n\r\nD:\\Ap?ps"},
      {"no drive", u"Q:\\Apps", [](FakeDirectories& f, SetupState&) { f.driveExists = false; }, u"M16 Q"},
      {"network drive", u"N:\\Apps",
       [](FakeDirectories& f, SetupState& s) {
         // A network drive is refused only together with the product flag. The network path row
         // leaves this field false, so there the leading "\\" alone marks the network.
         f.network = true;
         s.ProductFlags |= FlagMask(kFlagRefuseNetworkDir);
       },
       u"M66"},
      {"network path", u"\\\\server\\share\\Apps",
       [](FakeDirectories&, SetupState& s) { s.ProductFlags |= FlagMask(kFlagRefuseNetworkDir); }, u"M66"},
      {"drive root", u"D:\\", [](FakeDirectories&, SetupState&) {}, u"M17"},
      {"program files", u"c:\\program files\\", [](FakeDirectories&, SetupState&) {},
       u"M18 C:\\Program Files"},
      {"program files short", u"C:\\PROGRA~1", [](FakeDirectories&, SetupState&) {}, u"M18 C:\\Program Files"},
      {"read-only volume", u"E:\\Apps", [](FakeDirectories& f, SetupState&) { f.writable = false; }, u"M96 E"},
      {"removable", u"F:\\Apps",
       [](FakeDirectories& f, SetupState& s) {
         // The volume stays writable here, so M96 comes from the removable check and not from the
         // read-only one, which shows the same message.
         f.removable = true;
         s.ProductFlags |= FlagMask(kFlagRefuseRemovableDir);
       },
       u"M96 F"},
      {"cannot create", u"D:\\Locked", [](FakeDirectories& f, SetupState&) { f.makeWorks = false; },
       u"M25\r\nD:\\Locked\r\n\r\nAccess is denied."},
      {"not writable", u"D:\\Apps", [](FakeDirectories& f, SetupState&) { f.canCreate = false; }, u"M73 D:\\Apps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState st;
    SetCheckMessages(st);
    FakeDirectories fake;
    c.setup(fake, st);
    EXPECT_FALSE(CheckChosenDirectory(st, W(c.path), fake));
    // Comparing the whole list also proves that the check stops at its first refusal, with no
    // second error after it.
    EXPECT_EQ(fake.errors, std::vector<std::u16string>{c.error});
  }
}

TEST(ChosenDirectory, NetworkAndRemovableAreFineWithoutTheirFlags) {
  SetupState st;
  SetCheckMessages(st);
  FakeDirectories fake;
  fake.network = true;
  fake.removable = true;
  EXPECT_TRUE(CheckChosenDirectory(st, W(u"N:\\Apps"), fake));
  EXPECT_TRUE(CheckChosenDirectory(st, W(u"\\\\server\\share\\Apps"), fake));
}

TEST(ChosenDirectory, LowSpaceQuestion) {
  // Low byte first this is 0x100000, or 1048576 bytes: exactly 256 clusters of 4096, so rounding
  // adds nothing.
  const uint8_t sizes[] = {0x00, 0x00, 0x10, 0};  // one file of 1 MB
  // The last three rows would answer No, so their acceptance shows that the question was skipped,
  // not agreed to.
  const struct {
    const char* name;
    bool reinstall, automatic, answer;
    const char16_t* path;
    bool asked, accepted;
  } cases[] = {
      {"asked, yes", false, false, true, u"D:\\Apps", true, true},
      {"asked, no", false, false, false, u"D:\\Apps", true, false},
      {"reinstallation", true, false, false, u"D:\\Apps", false, true},
      {"automatic", false, true, false, u"D:\\Apps", false, true},
      {"network path", false, false, false, u"\\\\server\\share\\Apps", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState st;
    SetCheckMessages(st);
    st.fileSizes = sizes;
    st.fileCount = 1;
    st.isReinstall = c.reinstall;
    st.automaticMode = c.automatic;
    FakeDirectories fake;
    fake.freeBytes = 1000;
    fake.answer = c.answer;
    EXPECT_EQ(CheckChosenDirectory(st, W(c.path), fake), c.accepted);
    // The size is stored whether or not the question is asked, and also when the user declines.
    EXPECT_EQ(st.requiredSpace, 1 << 20);
    EXPECT_EQ(fake.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(fake.questions[0], u"M19 1.00 MB D 1000 bytes | Q");
    }
    // The folder is made only after the question is settled; a No leaves nothing behind.
    EXPECT_EQ(fake.made.empty(), !c.accepted);
  }
}

TEST(ChosenDirectory, ConfirmationNamesTheFolderByWhetherItExists) {
  for (bool exists : {false, true}) {
    for (bool answer : {false, true}) {
      SetupState st;
      SetCheckMessages(st);
      st.ProductFlags = FlagMask(kFlagConfirmInstallDir);
      FakeDirectories fake;
      fake.exists = exists;
      fake.answer = answer;
      EXPECT_EQ(CheckChosenDirectory(st, W(u"D:\\Apps"), fake), answer);
      // Exactly one question: no files are set, so low space adds none. The caption is C24 here,
      // not the Q of the space question.
      EXPECT_EQ(fake.questions, std::vector<std::u16string>{exists ? u"M22 D:\\Apps | C24" : u"M23 D:\\Apps | C24"});
      EXPECT_EQ(fake.made.size(), answer && !exists ? 1u : 0u);  // an existing folder is not made again
    }
  }
}

}  // namespace
