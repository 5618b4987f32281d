// A font of the test's own through the fonts table: registered under its
// description as the file rules leave it in the Fonts folder, then removed
// again by the uninstallation's list, resource, entry and file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/package_format.h"
#include "engine/file_rules.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "engine/system_integration.h"
#include "platform/shell_folders.h"
#include "platform/system_keys.h"
#include "test_files.h"
#include "test_font.h"

namespace {

const wchar_t* Win(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

std::wstring FontsFolder() { return Win(FolderPathW(FolderKind::kFonts)); }

// The fonts table's value, or "<none>".
std::wstring TableEntry(const std::wstring& name) {
  wchar_t data[MAX_PATH] = {};
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, Win(String::FromW(FontsKeyW())), name.c_str(), RRF_RT_REG_SZ, nullptr, data,
                   &size) != ERROR_SUCCESS)
    return L"<none>";
  return data;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(Fonts, AFontIsRegisteredAndRemovedAgain) {
  const std::wstring file = FontsFolder() + L"\\pstestsans.ttf";
  PutText(file, TinyTrueTypeFont("Parnassel Test Sans"));
  SetupState state;
  state.automaticMode = true;

  // UTF-8 from the package; the table's names are UTF-16.
  const String description("Parnassel T\xC3\xAB" "st Sans (TrueType)");
  const std::wstring valueName = L"Parnassel T\u00ebst Sans (TrueType)";
  RegisterFont(state, description, String("pstestsans.ttf"));
  SystemFileRules().AddFont(String("pstestsans.ttf"));
  EXPECT_EQ(TableEntry(valueName), L"pstestsans.ttf");
  EXPECT_TRUE(FontFamilyKnown("Parnassel Test Sans"));

  // The entry of a font that is gone already, and a pair cut short, change nothing.
  String list("\"Parnassel T\xC3\xAB" "st Sans (TrueType)\" \"pstestsans.ttf\" \"Gone (TrueType)\" \"gone.ttf\" \"half");
  EXPECT_EQ(RemoveFonts(state, list), 2);
  EXPECT_EQ(TableEntry(valueName), L"<none>");
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(FontFamilyKnown("Parnassel Test Sans"));
}

// Answers the process's message boxes in turn, remembering their texts.
struct BoxAnswers {
  std::vector<int> answers;
  std::vector<std::wstring> texts;
  static DWORD WINAPI Run(void* self) {
    auto& b = *static_cast<BoxAnswers*>(self);
    for (int waited = 0; b.texts.size() < b.answers.size() && waited < 1000; ++waited) {
      Sleep(10);
      HWND box = FindWindowW(L"#32770", nullptr);
      DWORD pid = 0;
      if (!box || (GetWindowThreadProcessId(box, &pid), pid != GetCurrentProcessId())) continue;
      wchar_t text[256] = {}, caption[64] = {};
      // The box may be there before its text.
      for (int tries = 0; GetDlgItemTextW(box, 0xFFFF, text, 256) == 0 && tries < 100; ++tries) Sleep(10);
      GetWindowTextW(box, caption, 64);
      b.texts.push_back(std::wstring(caption) + L": " + text);
      PostMessageW(box, WM_COMMAND, b.answers[b.texts.size() - 1], 0);
      while (IsWindow(box)) Sleep(10);
    }
    return 0;
  }
};

TEST(Fonts, TheUserIsAskedForEachFontWhenTheProductSaysSo) {
  SetupState state;
  state.ProductFlags = FlagMask(kFlagAskBeforeFontRemoval);
  SetMessage(state, kMsgFontQuestion, String("Remove the font %s?"));
  SetMessage(state, kMsgFontCaption, String("Fonts"));
  RegisterFont(state, String("Ps Kept (TrueType)"), String("pskept.ttf"));
  RegisterFont(state, String("Ps Gone (TrueType)"), String("psgone.ttf"));

  BoxAnswers boxes;
  boxes.answers = {IDNO, IDYES};
  HANDLE thread = CreateThread(nullptr, 0, BoxAnswers::Run, &boxes, 0, nullptr);
  EXPECT_EQ(RemoveFonts(state, String("\"Ps Kept (TrueType)\" \"pskept.ttf\" \"Ps Gone (TrueType)\" \"psgone.ttf\" ")), 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(boxes.texts, (std::vector<std::wstring>{L"Fonts: Remove the font Ps Kept (TrueType)?",
                                                     L"Fonts: Remove the font Ps Gone (TrueType)?"}));
  EXPECT_EQ(TableEntry(L"Ps Kept (TrueType)"), L"pskept.ttf");
  EXPECT_EQ(TableEntry(L"Ps Gone (TrueType)"), L"<none>");

  // Silent: nobody is asked.
  state.automaticMode = true;
  EXPECT_EQ(RemoveFonts(state, String("\"Ps Kept (TrueType)\" \"pskept.ttf\" ")), 1);
  EXPECT_EQ(TableEntry(L"Ps Kept (TrueType)"), L"<none>");
}

}  // namespace
