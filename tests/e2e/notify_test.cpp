// A real installation's completion notification: psbuild.exe makes an
// installer whose notification address points at a server of the test's
// own, the installer runs silently, and the server must have been asked for
// the address with the product's version in it before the installer ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "message_box_probe.h"
#include "script_server.h"
#include "test_files.h"

namespace {

TEST(Notify, AnInstallationTellsTheServerWithItsVersion) {
  Reply slow = Answer("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthanks");
  slow.delayMs = 300;  // the engine's exit must wait for the answer
  ScriptServer server({slow});

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"ps-e2e-notify-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  PutText(root + L"\\readme.txt", "notified\r\n");
  PutText(root + L"\\notify.toml",
          "[product]\n"
          "name = \"Notify Test\"\n"
          "publisher = \"Parnassel Tests\"\n"
          "version = \"3.1.4\"\n"
          "install_dir = \"Parnassel Tests\\\\Notify Test\"\n"
          "[notify]\n"
          "install = \"" + server.Url("/installed?product=notify&v=%version%") + "\"\n"
          "[[files]]\n"
          "source = \"readme.txt\"\n"
          "name = \"readme.txt\"\n");
  const std::wstring installer = root + L"\\notify-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + root + L"\\notify.toml\" -o \"" +
                     installer + L"\" --engine \"" + EnginePath() + L"\""),
            0);

  ASSERT_EQ(RunToEnd(L"\"" + installer + L"\" /a /d:\"" + root + L"\\installed\""), 1);
  EXPECT_EQ(LoadBytes(root + L"\\installed\\readme.txt"), "notified\r\n");
  // Recorded before the server answered, and the installer has ended since.
  ASSERT_EQ(server.RequestLines(), std::vector<std::string>{"GET /installed?product=notify&v=3.1.4 HTTP/1.1"});
  // Through the engine's own client, which bounds what a server can make it hold.
  EXPECT_NE(server.Requests()[0].find("\r\nUser-Agent: Vantor-K 13.1\r\n"), std::string::npos)
      << server.Requests()[0];
  RemoveTree(root);
}

}  // namespace
