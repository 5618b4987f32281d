// The engine started the way a user starts it, with its error boxes read
// back from the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "message_box_probe.h"

namespace {

BoxRun Engine(const std::wstring& args) {
  std::wstring cmd = L"\"" + EnginePath() + L"\"";
  if (!args.empty()) cmd += L" " + args;
  return RunAndReadBox(cmd);
}

// Written out here on purpose rather than taken from the engine: a change of
// the text must show up as a failing test.
std::string Usage(const std::string& message) {
  return message +
         "\r\n\r\nUsage:\r\n"
         "engine.exe [/a] [/b1:\"commands\"] [/b2:\"commands\"] [/b3:\"commands\"] [/d:\"dir\"] "
         "[/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n"
         "/a" + std::string(18, ' ') + "\tAutomatic mode.\r\n"
         "/d:\"dir\"" + std::string(8, ' ') + "\tOverride installation directory.\r\n"
         "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
         "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
         "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
         "/n:\"name\"\tOverride product name.\r\n"
         "/u:\"name\"\tUninstall product by name.\r\n"
         "/r:\"program\"\tRun the specified program after a successful installation.";
}

const char kNoPackage[] =
    "This program performs installations and uninstallations.\r\n"
    "There is no installation data present.\r\n"
    "No uninstallation parameters were specified.\r\n\r\n"
    "You should not delete this program or execute it directly.";

struct BoxCase {
  const wchar_t* args;
  std::string text;
  unsigned long code;
};

TEST(EngineCommandLine, ErrorsShowOneBoxAndEndWithTheirCode) {
  const BoxCase cases[] = {
      {L"/x", Usage("Illegal command line atom:\nx"), 1639},
      {L"/a:x", Usage("Illegal command line atom:\na:x"), 1639},
      {L"hello", Usage("Unexpected command line parameter:\nhello"), 1639},
      {L"/n:\"P\" \"quoted word\"", Usage("Unexpected command line parameter:\n\"quoted word\""), 1639},
      {L"/l:\"C:\\x.log\" /bogus", Usage("Illegal command line atom:\nbogus"), 1639},
      {L"/u", Usage("Product name required"), 1639},
      {L"-U", Usage("Product name required"), 1639},
      {L"", kNoPackage, 1620},
      {L"-min /d:\"C:\\Some Dir\"", kNoPackage, 1620},
      {L"/u:\"No Such Product\"", "No product named 'No Such Product' is installed.", 1605},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.args));
    BoxRun run = Engine(c.args);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.boxSeen);
    EXPECT_EQ(run.caption, "Error");
    EXPECT_EQ(run.text, c.text);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, c.code);
  }
}

// An unattended run never waits for a person: the same errors in automatic
// mode show nothing and end with their codes at once.
TEST(EngineCommandLine, AutomaticModeShowsNoBox) {
  const BoxCase cases[] = {
      {L"/a /x", "", 1639},
      {L"/a /n:\"P\" \"quoted word\"", "", 1639},
      {L"-a /u", "", 1639},
      {L"/A -a /min /d:\"C:\\Some Dir\"", "", 1620},
      {L"/a /u:\"No Such Product\"", "", 1605},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.args));
    WatchedRun run = RunWatched(L"\"" + EnginePath() + L"\" " + c.args, 20000);
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(run.boxes.empty()) << run.boxes[0];
    EXPECT_EQ(run.exitCode, c.code);
  }
}

// Only the first 19 atoms count: a bad 20th is never looked at.
TEST(EngineCommandLine, AtomsAfterTheNineteenthAreIgnored) {
  std::wstring args;
  for (int i = 0; i < 19; ++i) args += L"/min ";
  args += L"/bogus bare-word";
  BoxRun run = Engine(args);
  ASSERT_TRUE(run.boxSeen);
  EXPECT_EQ(run.text, kNoPackage);
  EXPECT_EQ(run.exitCode, 1620u);
}

// However odd the line, the engine answers with its box, never a crash.
TEST(EngineCommandLine, OddLinesNeverCrash) {
  std::wstring huge = L"/d:\"" + std::wstring(32000, L'x');
  std::wstring quotes;
  for (int i = 0; i < 3000; ++i) quotes += L"\"\"\" ";
  std::wstring many;
  for (int i = 0; i < 30; ++i) many += L"/x" + std::to_wstring(i) + L" ";
  const std::wstring lines[] = {huge, L"/d:\"C:\\unclosed", L"\"", quotes, many,
                                std::wstring(30000, L' ') + L"/u:", L"/r:\"`` ``\" /b1:\"~~~\" /b3:\""};
  for (const std::wstring& line : lines) {
    SCOPED_TRACE(line.size());
    BoxRun run = Engine(line);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.boxSeen);
    ASSERT_TRUE(run.exited);
    EXPECT_TRUE(run.exitCode == 1639u || run.exitCode == 1620u) << run.exitCode;
  }
}

// A fatal text is cut at 4,095 bytes, however long the atom that caused it.
TEST(EngineCommandLine, LongErrorTextIsCut) {
  BoxRun run = Engine(L"/" + std::wstring(30000, L'y'));
  ASSERT_TRUE(run.boxSeen);
  EXPECT_EQ(run.text.size(), 4095u);
  EXPECT_EQ(run.text.rfind("Illegal command line atom:\nyyyy", 0), 0u);
  EXPECT_EQ(run.exitCode, 1639u);
}

}  // namespace

// The icon is stored PNG-compressed in every size; the system reads each
// size the engine asks for.
TEST(EngineResources, IconLoadsInTheSizesTheWindowsUse) {
  HMODULE engine = LoadLibraryExW(EnginePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(engine, nullptr);
  for (int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(engine, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << size;
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  FreeLibrary(engine);
}
