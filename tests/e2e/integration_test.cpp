// A real installation that asks for the system integration: a restore
// point (which Wine's System Restore refuses), rights on its folder,
// firewall exceptions, the folder in the machine's Path and a font of its
// own. The log tells each outcome; the machine is put back afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "message_box_probe.h"
#include "test_files.h"
#include "test_font.h"

namespace {

const wchar_t kEnvironment[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kFonts[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// Must be the same text as font_name in the project below, since the tests look up the font's
// registry value by this name.
const wchar_t kFontValue[] = L"Parnassel E2E Sans (TrueType)";

std::wstring ReadText(const wchar_t* key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr,
                   &size) != ERROR_SUCCESS)
    return L"<none>";
  // The size is in bytes, two for each character; the extra character leaves room for a
  // terminator.
  std::wstring text(size / 2 + 1, L'\0');
  RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, &text[0],
               &size);
  // Going through c_str() ends the text at its first terminator. The padding would otherwise count
  // as characters and spoil comparisons.
  return text.c_str();
}

// The size in bytes includes the terminator. REG_EXPAND_SZ keeps the references in Path working
// after it is put back.
void WriteText(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_EXPAND_SZ, text.c_str(), DWORD(text.size() + 1) * 2);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Integration, AnInstallationIntegratesWithTheSystemAndLogsEachStep) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"ps-e2e-integration-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring dir = root + L"\\installed";
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring fontFile = std::wstring(windows) + L"\\Fonts\\pse2esans.ttf";
  CreateDirectoryW(root.c_str(), nullptr);
  // Two bytes will do, since the test installs this file and names it in a firewall exception but
  // does not run it.
  PutText(root + L"\\tool.exe", "MZ");
  PutText(root + L"\\pse2esans.ttf", TinyTrueTypeFont("Parnassel E2E Sans"));
  PutText(root + L"\\integration.toml",
          "[product]\n"
          "name = \"Integration Test\"\n"
          "publisher = \"Parnassel Tests\"\n"
          "version = \"1.2\"\n"
          "flags = [\"always-write-log\", \"add-to-path\", \"grant-install-dir-rights\", \"restore-point\", "
          "\"uninstaller\"]\n"
          "[[firewall]]\n"
          "target = \"48124\"\n"
          "name = \"E2E port\"\n"
          "protocols = [\"tcp\", \"udp\"]\n"
          "[[firewall]]\n"
          "target = \"tool.exe\"\n"
          "name = \"E2E tool\"\n"
          "[[files]]\n"
          "source = \"tool.exe\"\n"
          "[[files]]\n"
          "source = \"pse2esans.ttf\"\n"
          "kind = \"font\"\n"
          "font_name = \"Parnassel E2E Sans (TrueType)\"\n");
  const std::wstring installer = root + L"\\integration-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root + L"\\integration.toml\" -o \"" +
                     installer + L"\" --engine \"" + EnginePath() + L"\""),
            0);

  // Read before the installer runs: this text is the base for the expected longer Path, for the
  // check after uninstalling and for the final restoration.
  const std::wstring path = ReadText(kEnvironment, L"Path");
  ASSERT_NE(path, L"<none>");
  ForgetInstalledProduct(L"Integration Test");
  // A wrong exit code is noted without ending the test, so the log and the registry are still
  // examined.
  EXPECT_EQ(RunToEnd(L"\"" + installer + L"\" /a /d:\"" + dir + L"\""), 1);
  const std::wstring pathAfter = ReadText(kEnvironment, L"Path");

  const std::string log = LoadBytes(dir + L"\\Install.LOG");
  const std::string d = Ansi(dir);
  // The refusal is logged and the installation carries on, as the steps checked below show.
  EXPECT_TRUE(Has(log, "Creating restore point...FAILED\r\nFailed, code 0: \r\n\r\n")) << log;
  EXPECT_FALSE(Has(log, "Failed to commit restore point.")) << log;
  EXPECT_TRUE(Has(log, "Granting rights to directory \"" + d + "\"...OK\r\n")) << log;
  // One search text for all three lines fixes their order: TCP before UDP, as in protocols, then
  // the program, with nothing in between.
  EXPECT_TRUE(Has(log, "Added firewall exception: TCP port 48124\r\nAdded firewall exception: UDP port 48124\r\n"
                       "Added firewall exception: " + d + "\\tool.exe\r\n"))
      << log;
  // A separator is expected only where Path does not end in one: both "C:\a" and "C:\a;" become
  // "C:\a;" followed by the folder.
  EXPECT_EQ(pathAfter, path + (path.back() == L';' ? L"" : L";") + dir);
  // (Wine keeps a font loaded by another process to that process.)
  EXPECT_EQ(ReadText(kFonts, kFontValue), L"pse2esans.ttf");
  EXPECT_EQ(LoadBytes(fontFile), TinyTrueTypeFont("Parnassel E2E Sans"));


  // The uninstaller gives it all back: Path as it was, the font gone.
  const std::wstring uninstall = UninstallCommand(L"Integration Test", L"QuietUninstallString");
  // Without a command there would be nothing to run, and the checks after it would mean little.
  ASSERT_FALSE(uninstall.empty());
  EXPECT_EQ(RunToEnd(uninstall), 0);
  EXPECT_EQ(ReadText(kEnvironment, L"Path"), path);
  EXPECT_EQ(ReadText(kFonts, kFontValue), L"<none>");
  EXPECT_EQ(GetFileAttributesW(fontFile.c_str()), INVALID_FILE_ATTRIBUTES);

  // Whatever a failure above left behind.
  WriteText(kEnvironment, L"Path", path);
  ForgetInstalledProduct(L"Integration Test");
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kFonts, kFontValue);
  RemoveFontResourceW(fontFile.c_str());
  DeleteFileW(fontFile.c_str());
  RemoveTree(root);
}

}  // namespace
