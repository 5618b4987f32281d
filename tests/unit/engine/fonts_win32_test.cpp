// A font of the test's own through the fonts table: registered under its
// description as the file rules leave it in the Fonts folder, then removed
// again by the uninstallation's list, resource, entry and file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/file_rules.h"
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

}  // namespace
