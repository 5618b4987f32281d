// One round trip in the system locale CTest gives Wine (Russian, Japanese,
// Chinese or German): a product whose folder, uninstall subfolder, file,
// shortcut, shared file, font and applet names are in a script the ANSI code
// page cannot hold (CJK on 1251, Korean on 932 and 936, Cyrillic and CJK on
// 1252) is
// installed, read back through the wide interfaces, and uninstalled through
// its key's command as the system's program list runs it.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "message_box_probe.h"
#include "test_files.h"
#include "test_font.h"
#include "wizard_driver.h"

namespace {

const wchar_t kProduct[] = L"PS Locales";
const wchar_t kApplets[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";
const wchar_t kSharedDlls[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const wchar_t kFonts[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Letters outside the running code page. Japanese and Chinese code pages
// hold Cyrillic too: Korean letters are beyond both.
std::wstring Foreign() {
  switch (GetACP()) {
    case 1251: return L"\u65e5\u672c\u8a9e";
    case 932:
    case 936: return L"\u041f\u0440\u043e\u0433 \ud55c\uae00";
    default: return L"\u041f\u0440\u043e\u0433 \u65e5\u672c";
  }
}

bool FitsTheCodePage(const std::wstring& text) {
  BOOL lost = FALSE;
  char out[512];
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, out, sizeof out, nullptr, &lost);
  return !lost;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A text value, or "<none>".
std::wstring Value(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view = 0) {
  HKEY h;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return L"<none>";
  wchar_t text[2048] = {};
  DWORD size = sizeof text - sizeof(wchar_t), type = 0;
  LONG rc = RegQueryValueExW(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return L"<none>";
  if (type == REG_DWORD) return std::to_wstring(*reinterpret_cast<DWORD*>(text));
  return text;
}

std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
  return path;
}

TEST(Locales, RoundTripWithNamesBeyondTheCodePage) {
  const std::wstring x = Foreign();
  ASSERT_FALSE(FitsTheCodePage(x)) << "code page " << GetACP();
  const std::string u = ToUtf8(x);
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring root = std::wstring(windows, 3) + L"ps-e2e-locales-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring dir = root + L"\\" + x + L" Caf\u00e9";
  const std::wstring sub = L"Un " + x;
  const std::wstring shared = Folder(CSIDL_PROGRAM_FILES_COMMON) + L"\\PS " + x;
  const std::wstring fontFile = std::wstring(windows) + L"\\Fonts\\" + x + L".ttf";
  const std::wstring fontName = L"PS Locales " + x + L" (TrueType)";
  const std::wstring applet = L"Caf\u00e9 " + x;
  RemoveTree(root);  // what an earlier run of the same process number left
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  PutText(root + L"\\app.txt", "app\r\n");
  PutText(root + L"\\shared.dll", "MZ shared");
  PutText(root + L"\\applet.cpl", "MZ applet");
  PutText(root + L"\\font.ttf", TinyTrueTypeFont("PS Locales Sans"));
  // The installation folder is the package's: the 8-bit command line holds
  // no name beyond the code page.
  std::string dirText = ToUtf8(dir);
  std::string escaped;
  for (char c : dirText) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  PutText(root + L"\\locales.toml",
          "[product]\n"
          "name = \"PS Locales\"\n"
          "version = \"1.0\"\n"
          "install_dir = \"" + escaped + "\"\n"
          "uninstall_subdir = \"" + ToUtf8(sub) + "\"\n"
          "shared_folder = \"PS " + u + "\"\n"
          "start_menu_group = \"PS Locales\"\n"
          "flags = [\"uninstaller\", \"uninstaller-image\", \"always-write-log\", \"no-background-window\"]\n"
          "[[files]]\nsource = \"app.txt\"\nname = \"" + u + ".txt\"\n"
          "flags = [\"start-menu-shortcut\"]\nshortcut_name = \"" + u + " App\"\n"
          "[[files]]\nsource = \"shared.dll\"\nname = \"" + u + ".dll\"\nkind = \"shared\"\n"
          "[[files]]\nsource = \"applet.cpl\"\nname = \"" + u + ".cpl\"\nkind = \"applet\"\napplet_name = \"" +
              ToUtf8(applet) + "\"\n"
          "[[files]]\nsource = \"font.ttf\"\nname = \"" + u + ".ttf\"\nkind = \"font\"\nfont_name = \"" +
              ToUtf8(fontName) + "\"\n");
  const std::wstring installer = root + L"\\locales-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root + L"\\locales.toml\" -o \"" + installer +
                     L"\" --engine \"" + EnginePath() + L"\""),
            0);
  // The applet table is opened, never created: a real Windows has it.
  HKEY cpls;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApplets, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cpls, nullptr), 0);
  RegCloseKey(cpls);
  const std::wstring sharedFile = shared + L"\\" + x + L".dll";
  // What a failed earlier run left: the count and the group start at none.
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSharedDlls, sharedFile.c_str());
  RemoveTree(Folder(CSIDL_PROGRAMS) + L"\\PS Locales");
  ForgetInstalledProduct(kProduct);

  EXPECT_EQ(RunToEnd(L"\"" + installer + L"\" /a"), 1);
  const std::wstring data = dir + L"\\" + sub;
  EXPECT_EQ(LoadBytes(dir + L"\\" + x + L".txt"), "app\r\n");
  EXPECT_TRUE(Exists(sharedFile));
  EXPECT_TRUE(Exists(data + L"\\Uninstall.DAT"));
  EXPECT_TRUE(Exists(Folder(CSIDL_PROGRAMS) + L"\\PS Locales\\" + x + L" App.lnk") ||
              Exists(Folder(CSIDL_COMMON_PROGRAMS) + L"\\PS Locales\\" + x + L" App.lnk"));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kApplets, applet), dir + L"\\" + x + L".cpl");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kSharedDlls, sharedFile), L"1");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kFonts, fontName), x + L".ttf");
  const std::wstring key = std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProduct;
  const std::wstring command = Value(HKEY_LOCAL_MACHINE, key, L"UninstallString", KEY_WOW64_32KEY);
  EXPECT_EQ(command.substr(0, command.find(L"\" ") + 1), L"\"" + data + L"\\uninstall.exe\"");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, L"UninstallSubdir", KEY_WOW64_32KEY), sub);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, L"SharedFiles", KEY_WOW64_32KEY), L"\"" + shared + L"\\" + x + L".dll\"");
  // The log in one encoding: the code page's, UTF-8 for what it cannot hold,
  // never the marker of the UTF-8 form.
  const std::string log = LoadBytes(data + L"\\Install.LOG");
  EXPECT_NE(log.find("Install location: " + ToUtf8(dir) + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("applet \"" + ToUtf8(applet) + "\"...OK"), std::string::npos) << log;
  EXPECT_EQ(log.find('|'), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed"), std::string::npos) << log;

  // The quiet command: the plain one asks first, as the program list shows.
  const std::wstring quiet = Value(HKEY_LOCAL_MACHINE, key, L"QuietUninstallString", KEY_WOW64_32KEY);
  EXPECT_EQ(RunToEnd(quiet), 0) << ToUtf8(quiet);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, L"UninstallString", KEY_WOW64_32KEY), L"<none>");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kApplets, applet), L"<none>");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kSharedDlls, sharedFile), L"<none>");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kFonts, fontName), L"<none>");
  EXPECT_FALSE(Exists(shared));
  EXPECT_FALSE(Exists(fontFile));
  EXPECT_FALSE(Exists(Folder(CSIDL_PROGRAMS) + L"\\PS Locales"));
  // The self-removal batch takes the uninstaller, then the folders.
  for (int i = 0; i < 300 && Exists(dir); ++i) Sleep(100);
  EXPECT_FALSE(Exists(dir)) << "the self-removal left the folder";

  ForgetInstalledProduct(kProduct);
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kApplets, applet.c_str());
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kFonts, fontName.c_str());
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSharedDlls, sharedFile.c_str());
  RemoveTree(shared);
  RemoveTree(root);
}

// The wizard's texts are the package's Western European ones whatever the
// code page: "€", curly quotes and dashes live where other code pages
// keep other letters. The language a user of the locale expects comes first.
TEST(Locales, PagesShowThePackagesCharactersAndTheLocalesLanguage) {
  const int kNext = 1001, kCancel = 1003, kTextBox = 1005, kText = 1009, kLanguages = 1017;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"ps-e2e-locale-pages-" + std::to_wstring(GetCurrentProcessId());
  RemoveTree(root);  // what an earlier run of the same process number left
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  const std::wstring english = L"Welcome: Caf\u00e9 \u00fc \u2013 \u201cquoted\u201d \u20ac 5";
  const std::wstring german = L"Schlie\u00dfen \u2026 \u00c4nderungen \u201eStra\u00dfe\u201c";
  const std::wstring license = L"License: Gr\u00fc\u00dfe \u2022 \u00a9 \u0160ko\u0161";
  PutText(root + L"\\pages.toml",
          "[product]\nname = \"PS Locale Pages\"\nversion = \"1.0\"\nflags = [\"no-background-window\"]\n"
          "[wizard]\nlicenses = [{ text = \"" + ToUtf8(license) + "\" }]\n"
          "[[language]]\nname = \"English (UK)\"\n[language.messages]\ngreeting = \"" + ToUtf8(english) + "\"\n"
          "[[language]]\nname = \"Deutsch\"\n[language.messages]\ngreeting = \"" + ToUtf8(german) + "\"\n");
  const std::wstring installer = root + L"\\pages-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root + L"\\pages.toml\" -o \"" + installer +
                     L"\" --engine \"" + EnginePath() + L"\""),
            0);
  const std::string tag = "locale-" + std::to_string(GetACP());
  const bool isGerman = PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())) == LANG_GERMAN;
  {
    WizardRun run(L"\"" + installer + L"\" /d:\"" + root + L"\\target\"");
    HWND page = run.WaitForDialog(kLanguages);
    ASSERT_TRUE(page) << "ended with " << run.WaitExit();
    EXPECT_EQ(SendMessageW(GetDlgItem(page, kLanguages), LB_GETCURSEL, 0, 0), isGerman ? 1 : 0);
    Press(page, kNext);
    EXPECT_TRUE(run.WaitGone(page));
    page = run.WaitForDialog(kText);
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kText), isGerman ? german : english) << ToUtf8(ItemText(page, kText));
    EXPECT_TRUE(SaveScreenshot(page, tag + "-greeting"));
    Press(page, kNext);
    EXPECT_TRUE(run.WaitGone(page));
    page = run.WaitForDialog(kTextBox);
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kTextBox), license) << ToUtf8(ItemText(page, kTextBox));
    EXPECT_TRUE(SaveScreenshot(page, tag + "-license"));
    Press(page, kCancel);
    HWND box = run.WaitForBox();
    ASSERT_TRUE(box);
    Press(box, IDOK);
    EXPECT_EQ(run.WaitExit(), 1602);  // cancelled by the user
  }
  RemoveTree(root);
}

}  // namespace
