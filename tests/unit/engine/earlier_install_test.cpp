/*
 * Checks how an installation already on the machine is classified and what the user is told about
 * it. EarlierInstallKind derives a kind from the product flags and two version texts,
 * ApplyEarlierInstallKind turns a kind into flags of the state, and EarlierInstallQuestion builds
 * the text for it. The version warning is decided apart from the kind, from the state's own
 * fields.
 */
#include "engine/earlier_install.h"

#include <gtest/gtest.h>

#include <string>

#include "common/package_format.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

namespace {

std::u16string U(const String& w) { return std::u16string(reinterpret_cast<const char16_t*>(w.TextW()), w.LengthW()); }

// Every message of the earlier-installation question, its number in its text.
void SetEarlierMessages(SetupState& st) {
  const struct {
    int n;
    const char* text;
  } messages[] = {{kMsgEarlierInstallCaption, "earlier"}, {kMsgEarlierInstallQuestion, "M7"},
                  {kMsgEarlierInstallFound, "M3"},        {kMsgEarlierInstallSame, "M4"},
                  {kMsgEarlierInstallOlder, "M5"},        {kMsgEarlierInstallNewer, "M6"}};
  for (const auto& m : messages) SetMessage(st, m.n, String(m.text));
}

TEST(EarlierInstallation, KindComesFromTheVersionsOnlyWhenAsked) {
  const uint64_t compare = FlagMask(kFlagCompareVersions);
  const struct {
    uint64_t flags;
    const char* installed;
    const char* package;
    int kind;
  } cases[] = {
      {0, "1.0", "2.0", kEarlierFound},        {compare, "", "2.0", kEarlierFound},
      {compare, "1.0", "", kEarlierFound},     {compare, "2.0", "2.0", kEarlierSame},
      {compare, "1.9", "1.10", kEarlierOlder}, {compare, "2.1", "2.0", kEarlierNewer},
      {compare, "1.2", "1.2.0", kEarlierOlder},
  };
  // Parts compare as numbers, so 1.9 is older than 1.10, and a version that runs out of parts
  // first is the older one: 1.2 before 1.2.0. An empty version on either side gives kEarlierFound.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " / " + c.package);
    EXPECT_EQ(EarlierInstallKind(c.flags, String(c.installed), String(c.package)), c.kind);
  }

  SetupState st;
  ApplyEarlierInstallKind(st, kEarlierOlder);
  EXPECT_TRUE(st.isUpgrade);
  EXPECT_FALSE(st.isDowngrade || st.isSameVersion);
  // The same state is used again on purpose: this kind has to clear the isUpgrade left by the call
  // before.
  ApplyEarlierInstallKind(st, kEarlierFound);
  EXPECT_FALSE(st.isUpgrade || st.isDowngrade || st.isSameVersion);
}

TEST(EarlierInstallation, QuestionAndWarning) {
  SetupState st;
  SetEarlierMessages(st);
  st.existingLocation = "C:\\Old";
  EXPECT_EQ(U(EarlierInstallQuestion(st, kEarlierNewer)), u"M6\r\nC:\\Old\r\n\r\nM7");

  const struct {
    bool flag;
    const char* old;
    const char* limit;
    bool warns;
  } cases[] = {
      {false, "1.0", "", false}, {true, "", "", false},       {true, "1.0", "", true},
      {true, "1.0", "2.0", true}, {true, "2.0", "2.0", false}, {true, "3.0", "2.0", false},
  };
  // With the flag set and an old version known, an empty limit warns about any version; otherwise
  // the old one must be strictly below it, so 2.0 against 2.0 stays silent.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.old) + " / " + c.limit);
    st.ProductFlags = c.flag ? FlagMask(kFlagWarnEarlierInstall) : 0;
    st.oldVersion = c.old;
    st.upgradeWarningVersion = c.limit;
    EXPECT_EQ(WarnsAboutEarlierVersion(st), c.warns);
  }
}

}  // namespace
