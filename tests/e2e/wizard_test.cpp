// The wizard as a person meets it, under Wine with a display: installers made
// by psbuild.exe run without /a (and with /a where a prompt must still come),
// and the test finds each window of the installer, reads its texts, types,
// presses its buttons and checks what follows. Every window it meets is saved
// as a picture under the build's screenshots folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <string>

#include "message_box_probe.h"
#include "test_files.h"
#include "wizard_driver.h"

namespace {

// Control numbers of the engine's windows.
const int kNext = 1001, kCancel = 1003, kProgressBar = 1007, kText = 1009, kFolder = 1015, kPassword = 1019,
          kSpaceRequired = 1036, kSpaceAvailable = 1037, kBand = 1032, kPanel = 1021, kTextBox = 1005,
          kLanguages = 1017, kLaunch = 1025, kShowLog = 1027;

// GetTempPathW ends its answer with a backslash, so the name is appended directly. The process id
// keeps simultaneous runs apart.
std::wstring TempRoot() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  std::wstring root = std::wstring(dir) + L"ps-e2e-wizard-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

// True for a file and for a folder alike; the tests use it for both.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Keeps the low byte of each character, which is right for the ASCII paths and names used here.
// U+20AC would become 0xAC, so the non-ASCII product name goes to Build as UTF-8 and does not pass
// through here.
std::string Ansi(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += char(c);
  return out;
}

// The folder root_ is shared by all the tests of the suite and removed after the last one. Each
// test therefore gives Build and Target names of its own; a repeated name would find the files of
// an earlier installation and make the checks on plain.txt meaningless.
class WizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { root_ = new std::wstring(TempRoot()); }
  static void TearDownTestSuite() { RemoveTree(*root_); }

  // An installer of one file from a project whose [product] table gets
  // `product` and whose file has the other tables `extra` after it.
  // `productName` is UTF-8.
  std::wstring Build(const std::string& name, const std::string& product, const std::string& extra = "",
                     const std::string& productName = "Wizard Test") {
    // Widened character by character, so `name` must be plain ASCII.
    const std::wstring project = *root_ + L"\\" + std::wstring(name.begin(), name.end()) + L".toml";
    // The order of the parts matters: a TOML table ends where the next header begins, so `product`
    // must come before [[files]] and `extra` after the file's own keys. Paths stand in single
    // quotes, where TOML takes a backslash literally. The stream is a temporary that closes at the
    // end of this statement, so the project is complete on disk before psbuild reads it.
    std::ofstream(Ansi(project)) << "[product]\nname = \"" << productName << "\"\npublisher = \"Parnassel Tests\"\n"
                                 << "version = \"1.0\"\ninstall_dir = '" << Ansi(*root_) << "\\default'\n"
                                 << product << "\n[[files]]\nsource = '" << Ansi(WinePath(PS_DATA_FILE))
                                 << "'\nname = \"plain.txt\"\n"
                                 << extra;
    const std::wstring setup = *root_ + L"\\" + std::wstring(name.begin(), name.end()) + L".exe";
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a failed build the test goes on with the path and fails again when it waits for
    // the installer.
    EXPECT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + project + L"\" -o \"" + setup +
                       L"\" --engine \"" + EnginePath() + L"\""),
              0);
    return setup;
  }

  // Gives the path and creates nothing; the installer has to make the folder.
  std::wstring Target(const std::wstring& name) { return *root_ + L"\\" + name; }

  // The box that ends a finished installation ("has been installed").
  static void ConfirmFinalMessage(WizardRun& run) {
    // A failure here leaves the helper, not the calling test. The expected text holds the default
    // product name, so a test that builds with another name has to check its box itself.
    HWND box = run.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(BoxText(box), L"Wizard Test has been installed.");
    Press(box, IDOK);
  }

  static std::wstring* root_;
};

std::wstring* WizardTest::root_;

void Select(HWND page, int index) {
  HWND list = GetDlgItem(page, kLanguages);
  SendMessageW(list, LB_SETCURSEL, index, 0);
  PostMessageW(page, WM_COMMAND, MAKEWPARAM(kLanguages, LBN_SELCHANGE), LPARAM(list));
  Sleep(300);
}

// The next page: a dialog with `id` that is not `previous`.
HWND NextPage(WizardRun& run, HWND previous, int id) {
  // Several pages share control numbers: license and readme both have kTextBox, the folder page
  // and the start-menu page both kFolder. Unless the old page is gone first, the search could
  // return it again.
  if (previous) {
    EXPECT_TRUE(run.WaitGone(previous));
  }
  return run.WaitForDialog(id);
}

// ---- The password prompt

TEST_F(WizardTest, WrongPasswordCostsARetryAndTheRightOneInstalls) {
  // Without the greeting the run consists of the prompt and the final message, with nothing
  // between them to click through.
  const std::wstring setup = Build("password", "password = \"open sesame\"\nflags = [\"no-greeting\"]");
  const std::wstring dir = Target(L"password");
  WizardRun run(L"\"" + setup + L"\" /d:\"" + dir + L"\"");
  ASSERT_TRUE(run.started());
  // A page is recognised by a control that it holds: the password box occurs in this prompt.
  HWND prompt = run.WaitForDialog(kPassword);
  ASSERT_TRUE(prompt);
  EXPECT_EQ(WindowTextOf(prompt), L"Password");
  EXPECT_EQ(ItemText(prompt, kText), L"This installation is protected. Enter the password to continue.");
  EXPECT_EQ(ItemText(prompt, kNext), L"&OK");
  EXPECT_EQ(ItemText(prompt, kCancel), L"Cancel");

  // 65 typed characters: the box keeps 64, shown as bullets.
  TypeInto(prompt, kPassword, std::wstring(65, L'x'));
  EXPECT_EQ(ItemText(prompt, kPassword), std::wstring(64, L'x'));
  EXPECT_EQ(SendMessageW(GetDlgItem(prompt, kPassword), EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
  EXPECT_TRUE(SaveScreenshot(prompt, "password"));

  SetItemText(prompt, kPassword, L"Open Sesame");  // the case counts
  // Read before the button is pressed, so the difference below covers the whole wait for the box.
  // The subtraction is unsigned and stays right even if the tick counter wraps round in between.
  const DWORD pressed = GetTickCount();
  Press(prompt, kNext);
  HWND box = run.WaitForBox();
  ASSERT_TRUE(box);
  // A lower bound alone: a wrong password must cost the user about half a second, while a slow
  // machine may take longer without failing the test.
  EXPECT_GE(GetTickCount() - pressed, 480u);
  EXPECT_EQ(BoxText(box), L"The password is not correct.");
  EXPECT_EQ(WindowTextOf(box), L"Wizard Test Setup - Error");
  EXPECT_TRUE(SaveScreenshot(box, "password-wrong"));
  Press(box, IDOK);
  // The prompt is looked at and used again once the box has closed. It must be the same window as
  // before: a wrong password neither ends the run nor opens a second prompt.
  ASSERT_TRUE(run.WaitGone(box));
  EXPECT_TRUE(IsWindowVisible(prompt));
  EXPECT_FALSE(Exists(dir + L"\\plain.txt"));

  // Replaces the wrong text as a whole, so nothing of the earlier attempts is left in the box.
  SetItemText(prompt, kPassword, L"open sesame");
  Press(prompt, kNext);
  ConfirmFinalMessage(run);
  EXPECT_EQ(run.WaitExit(), 1);
  EXPECT_TRUE(Exists(dir + L"\\plain.txt"));
}

TEST_F(WizardTest, PasswordPromptComesAlsoInAutomaticModeAndCancelStops) {
  const std::wstring setup = Build("password-auto", "password = \"open sesame\"");
  struct Case {
    const wchar_t* name;
    bool cancel;
  } cases[] = {{L"auto-ok", false}, {L"auto-cancel", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Ansi(c.name));
    const std::wstring dir = Target(c.name);
    WizardRun run(L"\"" + setup + L"\" /a /d:\"" + dir + L"\"");
    HWND prompt = run.WaitForDialog(kPassword);
    ASSERT_TRUE(prompt);
    if (c.cancel) {
      Press(prompt, kCancel);
    } else {
      SetItemText(prompt, kPassword, L"open sesame");
      Press(prompt, kNext);
    }
    // Automatic mode shows neither the cancelled box nor the final message.
    EXPECT_EQ(run.WaitExit(), c.cancel ? 1602 : 1);
    EXPECT_EQ(Exists(dir + L"\\plain.txt"), !c.cancel);
  }
}

// ---- The progress window

TEST_F(WizardTest, ProgressWindowInEachLayoutAndPlace) {
  struct Case {
    const char* layout;
    // The numbers are tied to the places checked in the switch below: 27 is centred, 9 the top
    // left corner, 18 the bottom right. A new number needs a case there, or its place goes
    // unchecked.
    int position;
    int width, height;  // the template's size in dialog units
    bool band, panel;
  } cases[] = {
      {"plain", 27, 195, 73, false, false},
      {"panel", 9, 280, 218, false, true},
      {"band", 18, 225, 99, true, false},
  };
  // The desktop without the taskbar. Both the progress window's place and the background's size
  // are measured against it, not against the full screen.
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // The stage_minimum_time keeps the window open long enough for the checks and the picture; a
    // single small file would otherwise be installed before the test could read anything.
    const std::wstring setup = Build(std::string("progress-") + c.layout,
                                     "flags = [\"no-greeting\", \"show-progress\"]\nstage_minimum_time = 1500",
                                     "[wizard]\nheader_title = \"Wizard Test 1.0\"\n[wizard.layouts]\nprogress = \"" +
                                         std::string(c.layout) + "\"\n[background]\nprogress_position = " +
                                         std::to_string(c.position) +
                                         "\ntitle = \"Wizard Test\"\ntitle_size = 1.5\ntitle_shadow = 2\ntitle_position = 2\ntitle_color = \"#FFFFFF\"\n"
                                         "top_color = \"#204080\"\nbottom_color = \"#000000\"\n");
    // Built from a pointer range, which widens each ASCII character of the layout's name.
    const std::wstring dir = Target(L"progress-" + std::wstring(c.layout, c.layout + strlen(c.layout)));
    WizardRun run(L"\"" + setup + L"\" /d:\"" + dir + L"\"");
    HWND progress = run.WaitForDialog(kProgressBar);
    ASSERT_TRUE(progress);
    EXPECT_EQ(ItemText(progress, kText), L"Please wait while Wizard Test is installed.");
    EXPECT_EQ(ItemText(progress, kCancel), L"Cancel");
    EXPECT_TRUE(ItemEnabled(progress, kCancel));
    // With the band the window's title names the setup, and the step's title moves into the band
    // beside the header title from the project. The other two layouts show the step's title in the
    // window's caption.
    EXPECT_EQ(WindowTextOf(progress), c.band ? L"Wizard Test Setup" : L"Installing");
    // GetDlgItem returns null for a control the dialog lacks, so this tells which template was
    // used, whatever is visible.
    EXPECT_EQ(GetDlgItem(progress, kBand) != nullptr, c.band);
    EXPECT_EQ(GetDlgItem(progress, kPanel) != nullptr, c.panel);
    if (c.band) {
      EXPECT_EQ(ItemText(progress, 1034), L"Wizard Test 1.0");
      EXPECT_EQ(ItemText(progress, 1035), L"Installing");
    }
    RECT client;
    GetClientRect(progress, &client);
    const SIZE size = DialogUnitsToPixels(c.width, c.height);
    // Dialog units are turned into pixels with rounding, hence the two pixels of tolerance.
    EXPECT_NEAR(client.right, size.cx, 2);
    EXPECT_NEAR(client.bottom, size.cy, 2);
    RECT r;
    GetWindowRect(progress, &r);
    switch (c.position) {
      case 27:
        // Centred means equal margins left and right. An odd remainder cannot be halved: a window
        // 301 wide in an area of 1024 leaves 723, that is 361 and 362, so one pixel of difference
        // is allowed.
        EXPECT_NEAR(r.left - work.left, work.right - r.right, 1);
        EXPECT_NEAR(r.top - work.top, work.bottom - r.bottom, 1);
        break;
      case 9:
        EXPECT_EQ(r.left, work.left);
        EXPECT_EQ(r.top, work.top);
        break;
      case 18:
        EXPECT_EQ(r.right, work.right);
        EXPECT_EQ(r.bottom, work.bottom);
        break;
    }
    EXPECT_TRUE(SaveScreenshot(progress, std::string("progress-") + c.layout));
    // Behind it, the background window over the work area.
    HWND background = FindWindowW(L"VOZ Window Class", nullptr);
    ASSERT_TRUE(background);
    RECT b;
    GetWindowRect(background, &b);
    EXPECT_TRUE(EqualRect(&b, &work));
    // Windows keeps an owned window above its owner, so the background cannot cover the progress
    // window.
    EXPECT_EQ(GetWindow(progress, GW_OWNER), background);
    // The background is built from the same settings in each of the three cases, so one picture is
    // enough.
    if (c.position == 27) {
      EXPECT_TRUE(SaveScreenshot(background, "background"));
    }
    // The position moves and the detail line names the stage.
    Sleep(1600);
    EXPECT_GT(SendMessageW(GetDlgItem(progress, kProgressBar), PBM_GETPOS, 0, 0), 0);
    EXPECT_FALSE(ItemText(progress, 1011).empty());
    ConfirmFinalMessage(run);
    EXPECT_EQ(run.WaitExit(), 1);
    EXPECT_TRUE(Exists(dir + L"\\plain.txt"));
  }
}

TEST_F(WizardTest, CancelOnTheProgressWindowAsksAndCancels) {
  const std::wstring setup =
      Build("progress-cancel", "flags = [\"no-greeting\", \"show-progress\"]\nstage_minimum_time = 1500");
  const std::wstring dir = Target(L"progress-cancel");
  WizardRun run(L"\"" + setup + L"\" /d:\"" + dir + L"\"");
  HWND progress = run.WaitForDialog(kProgressBar);
  ASSERT_TRUE(progress);

  // No goes on; Yes stops with the cancelled box.
  Press(progress, kCancel);
  HWND question = run.WaitForBox();
  ASSERT_TRUE(question);
  EXPECT_EQ(BoxText(question), L"Do you really want to stop the installation of Wizard Test?");
  EXPECT_EQ(WindowTextOf(question), L"Wizard Test Setup");
  EXPECT_TRUE(SaveScreenshot(question, "progress-cancel-question"));
  Press(question, IDNO);
  ASSERT_TRUE(run.WaitGone(question));
  EXPECT_TRUE(IsWindow(progress));

  Press(progress, kCancel);
  question = run.WaitForBox();
  ASSERT_TRUE(question);
  Press(question, IDYES);
  ASSERT_TRUE(run.WaitGone(question));
  HWND cancelled = run.WaitForBox();
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(BoxText(cancelled), L"The installation was cancelled. Wizard Test has not been installed.");
  EXPECT_EQ(WindowTextOf(cancelled), L"Wizard Test Setup");
  Press(cancelled, IDOK);
  EXPECT_EQ(run.WaitExit(), 1602);
}

TEST_F(WizardTest, CancelDisabledByThePackage) {
  const std::wstring setup = Build("progress-nocancel",
                                   "flags = [\"no-greeting\", \"show-progress\", \"cancel-disabled\"]\n"
                                   "stage_minimum_time = 1000");
  WizardRun run(L"\"" + setup + L"\" /d:\"" + Target(L"progress-nocancel") + L"\"");
  HWND progress = run.WaitForDialog(kProgressBar);
  ASSERT_TRUE(progress);
  // The button is still on the window, but greyed; the run must then reach its normal end
  // untouched.
  EXPECT_FALSE(ItemEnabled(progress, kCancel));
  ConfirmFinalMessage(run);
  EXPECT_EQ(run.WaitExit(), 1);
}

TEST_F(WizardTest, NonAsciiProductNameReachesTheWindows) {
  // The name goes in as UTF-8 bytes and is expected back as UTF-16: C3 A4 is U+00E4, C3 A9 is
  // U+00E9 and E2 82 AC is U+20AC. When editing the literal, mind that a \x escape swallows every
  // hex digit after it: the letters "r" and "s" end it here, a letter from a to f would not.
  const std::wstring setup = Build("progress-accents",
                                   "flags = [\"no-greeting\", \"show-progress\"]\nstage_minimum_time = 1000", "",
                                   "Wiz\xc3\xa4rd T\xc3\xa9st \xe2\x82\xac");
  WizardRun run(L"\"" + setup + L"\" /d:\"" + Target(L"progress-accents") + L"\"");
  HWND progress = run.WaitForDialog(kProgressBar);
  ASSERT_TRUE(progress);
  EXPECT_EQ(ItemText(progress, kText), L"Please wait while Wiz\u00e4rd T\u00e9st \u20ac is installed.");
  EXPECT_TRUE(SaveScreenshot(progress, "progress-accents"));
  // Checked by hand because ConfirmFinalMessage expects the plain product name.
  HWND box = run.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(BoxText(box), L"Wiz\u00e4rd T\u00e9st \u20ac has been installed.");
  Press(box, IDOK);
  EXPECT_EQ(run.WaitExit(), 1);
}

// ---- The uninstaller's windows: every text from the [Strings] that the
// installation left in Uninstall.DAT, not from the package

// Replaces the text of message `number` in the [Strings] of `dat`.
void SetStoredMessage(const std::wstring& dat, int number, const std::string& text) {
  std::ifstream in(Ansi(dat), std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string head = "\r\n~" + std::to_string(number) + "\r\n";
  const size_t at = data.find(head);
  ASSERT_NE(at, std::string::npos) << number;
  const size_t from = at + head.size(), to = data.find("\r\n", from);
  data.replace(from, to - from, text);
  std::ofstream(Ansi(dat), std::ios::binary) << data;
}

TEST_F(WizardTest, UninstallersProgressWindowAndBoxesSpeakItsStoredStrings) {
  const std::wstring setup = Build("uninstall-windows",
                                   "flags = [\"no-greeting\", \"show-progress\", \"uninstaller\"]\n"
                                   "uninstall_subdir = \"uninstall\"\nuninstaller_name = \"remove.exe\"",
                                   "[wizard]\nheader_title = \"Removal Test 1.0\"\n", "Removal Test");
  const std::wstring dir = Target(L"uninstall-windows");
  ForgetInstalledProduct(L"Removal Test");
  ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + dir + L"\""), 1);
  const std::wstring dat = dir + L"\\uninstall\\Uninstall.DAT";
  ASSERT_TRUE(Exists(dat));
  // Edited after the installation: the uninstaller can only have them from here.
  SetStoredMessage(dat, 53, "Remove Removal Test now?");
  SetStoredMessage(dat, 55, "Removing Removal Test");
  SetStoredMessage(dat, 71, "Removal Test is being taken away.");
  SetStoredMessage(dat, 79, "&Remove it");
  SetStoredMessage(dat, 80, "&Keep it");
  SetStoredMessage(dat, 34, "Removal Test is gone.");

  WizardRun run(UninstallCommand(L"Removal Test", L"UninstallString"));
  HWND question = run.WaitForBox();
  ASSERT_TRUE(question);
  EXPECT_EQ(BoxText(question), L"Remove Removal Test now?");
  EXPECT_EQ(WindowTextOf(question), L"Removing Removal Test");
  // (after the leading space that goes with a button's picture)
  const std::wstring yes = ItemText(question, IDYES), no = ItemText(question, IDNO);
  EXPECT_EQ(yes.substr(yes.find_first_not_of(L' ')), L"&Remove it");
  EXPECT_EQ(no.substr(no.find_first_not_of(L' ')), L"&Keep it");
  EXPECT_EQ(FocusedItem(question), IDYES);
  Press(question, IDYES);

  // Always the band layout, with the stored progress title; no Cancel.
  HWND progress = run.WaitForDialog(kProgressBar);
  ASSERT_TRUE(progress);
  EXPECT_NE(GetDlgItem(progress, kBand), nullptr);
  EXPECT_EQ(WindowTextOf(progress), L"Removing Removal Test");
  EXPECT_EQ(ItemText(progress, 1034), L"Removal Test 1.0");
  EXPECT_EQ(ItemText(progress, 1035), L"Removing Removal Test");
  EXPECT_EQ(ItemText(progress, kText), L"Removal Test is being taken away.");
  EXPECT_FALSE(ItemEnabled(progress, kCancel));
  EXPECT_TRUE(SaveScreenshot(progress, "uninstall-progress"));
  // Escape asks nothing while uninstalling.
  PressKeys(progress, {VK_ESCAPE});

  HWND done = NextPage(run, progress, 0xFFFF);
  ASSERT_TRUE(done);
  EXPECT_EQ(BoxText(done), L"Removal Test is gone.");
  Press(done, IDOK);
  EXPECT_EQ(run.WaitExit(), 0);
  EXPECT_FALSE(Exists(dir + L"\\plain.txt"));
}

// The rows of `window`'s top quarter (as on the screen) that hold red ink.
int RedRows(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = (r.bottom - r.top) / 4;
  HDC screen = GetDC(nullptr);
  int rows = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 2) {
      const COLORREF c = GetPixel(screen, r.left + x, r.top + y);
      if (GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90) {
        ++rows;
        break;
      }
    }
  }
  ReleaseDC(nullptr, screen);
  return rows;
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The rows of red ink of `text` drawn here in the first installed face of
// `faces` (else Arial), bold, at `points`.
int RedRowsOf(const wchar_t* text, std::initializer_list<const wchar_t*> faces, int points) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 200);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all = {0, 0, 1000, 200};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  LOGFONTW face = {};
  face.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  face.lfWeight = 900;
  face.lfCharSet = DEFAULT_CHARSET;
  face.lfOutPrecision = OUT_TT_PRECIS;
  face.lfQuality = ANTIALIASED_QUALITY;
  lstrcpyW(face.lfFaceName, L"Arial");
  for (const wchar_t* name : faces) {
    LOGFONTW probe = {};
    probe.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(probe.lfFaceName, name);
    bool found = false;
    EnumFontFamiliesExW(dc, &probe, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    if (found) {
      lstrcpyW(face.lfFaceName, name);
      break;
    }
  }
  HFONT font = CreateFontIndirectW(&face);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 0, 0));
  DrawTextW(dc, text, -1, &all, DT_NOPREFIX);
  int rows = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 1000; x += 2) {
      const COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) > 160 && GetGValue(c) < 90 && GetBValue(c) < 90) {
        ++rows;
        break;
      }
    }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return rows;
}

// A record that lacks the title's font and size (an older installation's,
// or one edited by hand): the uninstaller draws its title at the engine's
// 26 points, not at the installation's size, in the first installed face of
// those the engine starts with, else Arial. (This Wine has neither of
// those faces, so here the face is Arial either way.)
TEST_F(WizardTest, UninstallersTitleWithoutFontAndSizeInItsRecord) {
  const std::wstring setup = Build("uninstall-title",
                                   "flags = [\"no-greeting\", \"uninstaller\"]\nuninstall_subdir = \"uninstall\"",
                                   "[background]\ntitle = \"Title Test\"\ntitle_position = 2\ntitle_color = \"#FF0000\"\n"
                                   "title_font = \"Courier New\"\ntitle_size = 2.5\n"
                                   "top_color = \"#000000\"\nbottom_color = \"#000000\"\n",
                                   "Title Test");
  const std::wstring dir = Target(L"uninstall-title");
  ForgetInstalledProduct(L"Title Test");
  ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /a /d:\"" + dir + L"\""), 1);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Title Test", 0,
                          KEY_SET_VALUE | KEY_WOW64_32KEY, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, L"TitleFont"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, L"TitleSize"), ERROR_SUCCESS);
  RegCloseKey(key);

  WizardRun run(UninstallCommand(L"Title Test", L"UninstallString"));
  HWND question = run.WaitForBox();
  ASSERT_TRUE(question);
  HWND background = FindWindowW(L"VOZ Window Class", nullptr);
  ASSERT_TRUE(background);
  Sleep(300);
  EXPECT_TRUE(SaveScreenshot(background, "uninstall-title"));
  const int expected = RedRowsOf(L"Title Test", {L"Cambria Bold Italic", L"Times New Roman Bold Italic"}, 26);
  EXPECT_GT(expected, 10);
  EXPECT_NEAR(RedRows(background), expected, 2);
  Press(question, IDYES);
  HWND done = NextPage(run, question, 0xFFFF);
  ASSERT_TRUE(done);
  Press(done, IDOK);
  EXPECT_EQ(run.WaitExit(), 0);
}

// ---- Greeting and Summary in their layouts

TEST_F(WizardTest, GreetingAsABoxOrAPageAndItsCancel) {
  {
    SCOPED_TRACE("plain: a message box");
    // The box keeps the system's button texts, unlike the questions.
    const std::wstring setup = Build("greeting-plain", "",
                                     "[wizard.layouts]\ngreeting = \"plain\"\n[[language]]\nname = \"English\"\n"
                                     "[language.messages]\ncancel = \"Stop it\"\n");
    WizardRun run(L"\"" + setup + L"\" /d:\"" + Target(L"greeting-plain") + L"\"");
    HWND box = run.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(BoxText(box).rfind(L"Welcome. This program will set up Wizard Test", 0), 0u);
    EXPECT_EQ(WindowTextOf(box), L"Wizard Test Setup");
    EXPECT_EQ(ItemText(box, IDOK), L"OK");
    EXPECT_EQ(ItemText(box, IDCANCEL), L"Cancel");
    EXPECT_TRUE(SaveScreenshot(box, "greeting-plain"));
    Press(box, IDCANCEL);
    EXPECT_EQ(run.WaitExit(), 1602);  // no cancelled box after the greeting
    EXPECT_FALSE(Exists(Target(L"greeting-plain")));
  }
  {
    SCOPED_TRACE("band: the short page");
    const std::wstring setup = Build("greeting-band", "", "[wizard.layouts]\ngreeting = \"band\"\n");
    WizardRun run(L"\"" + setup + L"\" /d:\"" + Target(L"greeting-band") + L"\"");
    HWND page = run.WaitForDialog(kBand);
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kText).rfind(L"\r\n\r\nWelcome.", 0), 0u);
    EXPECT_EQ(WindowTextOf(page), L"Wizard Test Setup");
    EXPECT_EQ(ItemText(page, 1035), L"Welcome");
    RECT client;
    GetClientRect(page, &client);
    EXPECT_NEAR(client.bottom, DialogUnitsToPixels(280, 120).cy, 2);
    EXPECT_TRUE(SaveScreenshot(page, "greeting-band"));
    Press(page, kNext);
    ConfirmFinalMessage(run);
    EXPECT_EQ(run.WaitExit(), 1);
  }
}

TEST_F(WizardTest, SummaryWithOnlyTheLogOption) {
  // Offering the log is enough to bring up the Summary. It takes the place of the final message
  // box, so the run ends as soon as its button is pressed.
  const std::wstring setup = Build("summary-log", "flags = [\"no-greeting\", \"offer-log\", \"always-write-log\"]",
                                   "[wizard.layouts]\nsummary = \"plain\"\n");
  WizardRun run(L"\"" + setup + L"\" /d:\"" + Target(L"summary-log") + L"\"");
  HWND page = run.WaitForDialog(kShowLog);
  ASSERT_TRUE(page);
  // The page's other optional controls must not show when the package does not ask for them.
  for (int hidden : {kLaunch, 1023, 1029}) EXPECT_FALSE(ItemVisible(page, hidden)) << hidden;
  EXPECT_TRUE(ItemVisible(page, kShowLog));
  EXPECT_EQ(ItemText(page, kShowLog), L"Show the installation log");
  // With the other options hidden, the remaining box must sit at its expected place and stretch
  // across the page, here from 4 to 275 of 280 units.
  const RECT r = ItemDialogUnits(page, kShowLog);
  EXPECT_NEAR(r.left, 4, 1);
  EXPECT_NEAR(r.top, 53, 1);
  EXPECT_NEAR(r.right, 275, 1);
  RECT client;
  GetClientRect(page, &client);
  EXPECT_NEAR(client.bottom, DialogUnitsToPixels(280, 110).cy, 2);
  EXPECT_TRUE(SaveScreenshot(page, "summary-plain"));
  Press(page, kNext);
  EXPECT_EQ(run.WaitExit(), 1);
}

// ---- The installation folder

TEST_F(WizardTest, ChooseDirRefusesRootsAndMissingDrivesThenCreatesTheFolder) {
  // Long answers, so that the question's buttons must grow to fit them.
  const std::wstring setup =
      Build("choosedir", "flags = [\"no-greeting\", \"show-choose-dir\", \"confirm-install-dir\"]",
            "[[language]]\nname = \"English\"\n[language.messages]\n"
            "yes = \"&Yes, install it there\"\nno = \"&No, let me choose again\"\n");
  // Started without /d:, so the page offers the install_dir that Build wrote into the project.
  WizardRun run(L"\"" + setup + L"\"");
  HWND page = run.WaitForDialog(kSpaceRequired);
  ASSERT_TRUE(page);
  EXPECT_EQ(WindowTextOf(page), L"Installation folder");
  EXPECT_EQ(ItemText(page, kFolder), *root_ + L"\\default");
  EXPECT_EQ(ItemText(page, kNext), L"&Install");  // no start-menu page follows
  EXPECT_EQ(ItemText(page, kSpaceRequired).rfind(L"Space required: ", 0), 0u) << Ansi(ItemText(page, kSpaceRequired));
  // The available space follows the typed drive.
  SetItemText(page, kFolder, L"C:\\Somewhere");
  const std::wstring onC = ItemText(page, kSpaceAvailable);
  // A path without a drive letter. The text must change at once, without leaving the field or
  // pressing a button.
  SetItemText(page, kFolder, L"Somewhere");
  EXPECT_NE(ItemText(page, kSpaceAvailable), onC);
  EXPECT_TRUE(SaveScreenshot(page, "choosedir"));

  // Q: has to be a drive that the test machine does not have.
  struct Refusal {
    const wchar_t* typed;
    const wchar_t* message;
  } refusals[] = {
      {L"C:\\", L"Please choose a folder, not the root of a drive."},
      {L"Q:\\Wizard", L"Drive Q: does not exist. Choose another folder."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(Ansi(r.typed));
    SetItemText(page, kFolder, r.typed);
    Press(page, kNext);
    HWND box = run.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(BoxText(box), r.message);
    Press(box, IDOK);
    ASSERT_TRUE(run.WaitGone(box));
    // The page is looked up anew after each refusal, so the test does not depend on the engine
    // keeping the same window.
    page = run.WaitForDialog(kSpaceRequired);
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kFolder), r.typed);  // the typed text is kept
  }

  // Neither "chosen" nor the folder below it exists yet, so two levels have to be created, the
  // second with a blank in its name.
  const std::wstring dir = Target(L"chosen\\new folder");
  SetItemText(page, kFolder, dir);
  Press(page, kNext);
  HWND confirm = run.WaitForBox();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(BoxText(confirm), L"The folder\r\n" + dir + L"\r\nwill be created and Wizard Test installed into it.");
  // The buttons speak the package's language, in one row, apart and inside the box.
  std::wstring yes = ItemText(confirm, IDYES), no = ItemText(confirm, IDNO);
  // Leading blanks in the button's text are skipped; the comparison starts at the first other
  // character.
  EXPECT_EQ(yes.substr(yes.find_first_not_of(L' ')), L"&Yes, install it there");
  EXPECT_EQ(no.substr(no.find_first_not_of(L' ')), L"&No, let me choose again");
  RECT box, yesRect, noRect;
  GetClientRect(confirm, &box);
  GetWindowRect(GetDlgItem(confirm, IDYES), &yesRect);
  GetWindowRect(GetDlgItem(confirm, IDNO), &noRect);
  // GetWindowRect answers in screen coordinates. The RECT is converted as its two corner points
  // into those of the box, so that it can be compared with the client area read above.
  MapWindowPoints(nullptr, confirm, reinterpret_cast<POINT*>(&yesRect), 2);
  MapWindowPoints(nullptr, confirm, reinterpret_cast<POINT*>(&noRect), 2);
  EXPECT_LT(yesRect.right, noRect.left);
  EXPECT_EQ(yesRect.top, noRect.top);
  EXPECT_GE(yesRect.left, 0);
  EXPECT_LE(noRect.right, box.right);
  // Wide enough for the text: more than the system's standard button.
  EXPECT_GT(noRect.right - noRect.left, DialogUnitsToPixels(50, 14).cx);
  EXPECT_TRUE(SaveScreenshot(confirm, "choosedir-confirm"));
  Press(confirm, IDYES);
  ASSERT_TRUE(run.WaitGone(confirm));
  ConfirmFinalMessage(run);
  EXPECT_EQ(run.WaitExit(), 1);
  EXPECT_TRUE(Exists(dir + L"\\plain.txt"));
}

TEST_F(WizardTest, ChooseDirInEachLayoutAndCancel) {
  struct Case {
    const char* layout;
    RECT folder;  // the edit box in dialog units
  } cases[] = {
      {"plain", {4, 32, 276, 44}},
      {"panel", {102, 48, 276, 60}},
      {"band", {4, 58, 276, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const std::wstring setup = Build(std::string("choosedir-") + c.layout,
                                     "flags = [\"no-greeting\", \"show-choose-dir\", \"show-start-menu\"]",
                                     "[wizard.layouts]\nchoose_dir = \"" + std::string(c.layout) + "\"\n");
    WizardRun run(L"\"" + setup + L"\"");
    HWND page = run.WaitForDialog(kSpaceRequired);
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kNext), L"&Next >");  // the start-menu page follows
    const RECT r = ItemDialogUnits(page, kFolder);
    EXPECT_NEAR(r.left, c.folder.left, 1);
    EXPECT_NEAR(r.top, c.folder.top, 1);
    EXPECT_NEAR(r.right, c.folder.right, 1);
    EXPECT_NEAR(r.bottom, c.folder.bottom, 1);
    EXPECT_TRUE(SaveScreenshot(page, std::string("choosedir-") + c.layout));
    Press(page, kCancel);
    HWND cancelled = run.WaitForBox();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(BoxText(cancelled), L"The installation was cancelled. Wizard Test has not been installed.");
    Press(cancelled, IDOK);
    EXPECT_EQ(run.WaitExit(), 1602);
  }
}

// ---- The sample product, page by page



// From the license page past the readme to the folder page.
HWND AcceptToFolderPage(WizardRun& run, HWND license) {
  Press(license, kNext);
  HWND readme = NextPage(run, license, kTextBox);
  if (!readme) return nullptr;
  Press(readme, kNext);
  return NextPage(run, readme, kSpaceRequired);
}

TEST_F(WizardTest, SampleProductPageByPageInTwoLanguages) {
  const std::wstring setup = *root_ + L"\\hello-setup.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(PS_HELLO_PROJECT) + L"\" -o \"" +
                     setup + L"\" --engine \"" + EnginePath() + L"\""),
            0);
  for (bool decline : {true, false}) {
    SCOPED_TRACE(decline ? "declining the license" : "installing");
    // A machine without an earlier installation, which would skip ChooseDir.
    ForgetInstalledProduct(L"Hello");
    WizardRun run(L"\"" + setup + L"\"");
    HWND page = run.WaitForDialog(kLanguages);
    ASSERT_TRUE(page);
    EXPECT_EQ(SendMessageW(GetDlgItem(page, kLanguages), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(GetDlgItem(page, kLanguages), LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(ItemText(page, kNext), L"&Next >");
    // The page speaks the language being chosen.
    Select(page, 1);
    EXPECT_EQ(ItemText(page, kNext), L"&Weiter >");
    EXPECT_EQ(ItemText(page, kCancel), L"Abbrechen");
    EXPECT_EQ(WindowTextOf(page), L"Sprache");
    if (decline) {
      EXPECT_TRUE(SaveScreenshot(page, "sample-language-de"));
    }
    Select(page, 0);
    EXPECT_EQ(ItemText(page, kNext), L"&Next >");
    EXPECT_EQ(ItemText(page, kText), L"Choose the language of the installation:");
    if (decline) {
      EXPECT_TRUE(SaveScreenshot(page, "sample-language"));
    }
    Press(page, kNext);

    page = NextPage(run, page, kPanel);  // the greeting, with the picture panel
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kText).rfind(L"Welcome. This program will set up Hello", 0), 0u);
    if (decline) {
      EXPECT_TRUE(SaveScreenshot(page, "sample-greeting"));
    }
    Press(page, kNext);

    page = NextPage(run, page, kTextBox);
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kTextBox).rfind(L"Hello sample product - license", 0), 0u);
    EXPECT_EQ(ItemText(page, kNext), L"I &Agree");
    EXPECT_EQ(ItemText(page, kCancel), L"&Decline");
    if (decline) {
      EXPECT_TRUE(SaveScreenshot(page, "sample-license"));
      Press(page, kCancel);
      HWND box = run.WaitForBox();
      ASSERT_TRUE(box);
      EXPECT_EQ(BoxText(box), L"The installation was cancelled. Hello has not been installed.");
      Press(box, IDOK);
      EXPECT_EQ(run.WaitExit(), 1602);
      continue;
    }
    Press(page, kNext);

    page = NextPage(run, page, kTextBox);  // the readme
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kText), L"Please read the following before installing Hello.");
    EXPECT_TRUE(SaveScreenshot(page, "sample-readme"));
    Press(page, kNext);

    page = NextPage(run, page, kSpaceRequired);
    ASSERT_TRUE(page);
    // The picture shows the product's own default folder, as a person sees it.
    EXPECT_TRUE(SaveScreenshot(page, "sample-choosedir"));
    const std::wstring dir = Target(L"hello");
    SetItemText(page, kFolder, dir);
    Press(page, kNext);

    page = NextPage(run, page, kFolder);  // the start-menu group
    ASSERT_TRUE(page);
    EXPECT_EQ(ItemText(page, kNext), L"&Install");
    EXPECT_TRUE(SaveScreenshot(page, "sample-start-menu"));
    struct Name {
      const wchar_t* typed;
      bool accepted;
    } names[] = {{L"Programs\\Tools", true}, {L"\\Tools", false}, {L"A:B", false}, {L"A\\\\B", false}};
    for (const Name& n : names) {
      SetItemText(page, kFolder, n.typed);
      EXPECT_EQ(ItemEnabled(page, kNext), n.accepted) << Ansi(n.typed);
    }
    EXPECT_TRUE(SaveScreenshot(page, "start-menu-refused"));
    SetItemText(page, kFolder, L"Parnassel Samples\\Hello Wizard");
    EXPECT_TRUE(ItemEnabled(page, kNext));
    Press(page, kNext);

    page = NextPage(run, page, kLaunch);  // the summary after the progress
    ASSERT_TRUE(page);
    EXPECT_TRUE(ItemVisible(page, kLaunch));
    EXPECT_EQ(ItemText(page, kLaunch), L"Start Hello now");
    EXPECT_EQ(SendMessageW(GetDlgItem(page, kLaunch), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(ItemVisible(page, kShowLog));
    EXPECT_EQ(SendMessageW(GetDlgItem(page, kShowLog), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(SaveScreenshot(page, "sample-summary"));
    SendMessageW(GetDlgItem(page, kLaunch), BM_SETCHECK, BST_UNCHECKED, 0);
    Press(page, kNext);
    EXPECT_EQ(run.WaitExit(), 1);
    EXPECT_TRUE(Exists(dir + L"\\bin\\hello.cmd"));
    EXPECT_TRUE(Exists(dir + L"\\uninstall\\Install.LOG"));

    // And away again, as the system's program list does it: the question in
    // the language of the installation, the progress, the final message.
    WizardRun uninstall(UninstallCommand(L"Hello", L"UninstallString"));
    HWND box = uninstall.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(BoxText(box), L"Do you want to remove Hello and all of its parts from your computer?");
    EXPECT_TRUE(SaveScreenshot(box, "sample-uninstall-question"));
    Press(box, IDYES);
    EXPECT_TRUE(uninstall.WaitGone(box));
    box = uninstall.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(BoxText(box), L"Hello has been removed from your computer.");
    EXPECT_TRUE(SaveScreenshot(box, "sample-uninstall-done"));
    Press(box, IDOK);
    EXPECT_EQ(uninstall.WaitExit(), 0);
    // The self-removal batch takes the uninstaller and the emptied folders.
    for (int i = 0; i < 300 && Exists(dir); ++i) Sleep(100);
    EXPECT_FALSE(Exists(dir));
  }
}

// ---- The keyboard as a person uses it: real key strokes, taken by the
// installer's own message loops

TEST_F(WizardTest, KeysThroughThePagesAndTheProgressWindow) {
  const std::wstring setup = Build(
      "keys", "flags = [\"no-greeting\", \"show-choose-dir\", \"show-progress\", \"button-pictures\"]\nstage_minimum_time = 4000",
      "[wizard]\nlicenses = [{ text = \"Terms.\" }]\n[[language]]\nname = \"English\"\n"
      "[[language]]\nname = \"Deutsch\"\n[language.messages]\nnext = \"&Weiter >\"\n");
  const std::wstring dir = Target(L"keys");
  WizardRun run(L"\"" + setup + L"\"");
  HWND page = run.WaitForDialog(kLanguages);
  ASSERT_TRUE(page);
  EXPECT_EQ(FocusedItem(page), kLanguages);

  // A language chosen with the arrow keys relabels the page where the user
  // put it, with the pictures it has.
  SetWindowPos(page, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Sleep(200);
  const LRESULT picture = SendMessageW(GetDlgItem(page, kNext), BM_GETIMAGE, IMAGE_BITMAP, 0);
  EXPECT_NE(picture, 0);
  PressKeys(page, {VK_DOWN});
  EXPECT_EQ(ItemText(page, kNext), L" &Weiter >");
  PressKeys(page, {VK_UP});
  EXPECT_EQ(ItemText(page, kNext), L" &Next >");
  RECT r;
  GetWindowRect(page, &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  // The same picture again, not a new one per change that nothing frees.
  EXPECT_EQ(SendMessageW(GetDlgItem(page, kNext), BM_GETIMAGE, IMAGE_BITMAP, 0), picture);
  PressKeys(page, {VK_RETURN});  // Enter presses the default button, Next

  // The license page has no default button: its mnemonic accepts.
  page = NextPage(run, page, kTextBox);
  ASSERT_TRUE(page);
  EXPECT_EQ(ItemText(page, kNext), L" I &Agree");
  PressKeys(page, {VK_MENU, 'A'});

  // Tab goes round the folder page in the order of its controls.
  page = NextPage(run, page, kSpaceRequired);
  ASSERT_TRUE(page);
  EXPECT_EQ(FocusedItem(page), kFolder);
  for (int next : {1013, kNext, kCancel, kFolder}) {
    PressKeys(page, {VK_TAB});
    EXPECT_EQ(FocusedItem(page), next);
  }
  SetItemText(page, kFolder, dir);
  PressKeys(page, {VK_RETURN});

  // The progress window: Escape asks whether to cancel, the relabelled
  // question has the focus on its default button, Tab moves it to No and
  // Enter answers No; Alt+F4 asks again and Enter answers Yes.
  HWND progress = run.WaitForDialog(kProgressBar);
  ASSERT_TRUE(progress);
  EXPECT_EQ(FocusedItem(progress), kCancel);
  PressKeys(progress, {VK_TAB});
  EXPECT_EQ(FocusedItem(progress), kCancel);  // its one stop
  PressKeys(progress, {VK_ESCAPE});
  HWND question = run.WaitForBox(3000);
  ASSERT_TRUE(question) << "Escape on the progress window";
  EXPECT_EQ(BoxText(question), L"Do you really want to stop the installation of Wizard Test?");
  EXPECT_EQ(FocusedItem(question), IDYES);
  PressKeys(question, {VK_TAB});
  EXPECT_EQ(FocusedItem(question), IDNO);
  PressKeys(question, {VK_RETURN});
  ASSERT_TRUE(run.WaitGone(question));
  ASSERT_TRUE(IsWindow(progress));
  PressKeys(progress, {VK_MENU, VK_F4});
  question = run.WaitForBox(3000);
  ASSERT_TRUE(question) << "Alt+F4 on the progress window";
  PressKeys(question, {VK_RETURN});
  HWND cancelled = NextPage(run, question, 0xFFFF);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(BoxText(cancelled), L"The installation was cancelled. Wizard Test has not been installed.");
  PressKeys(cancelled, {VK_RETURN});
  EXPECT_EQ(run.WaitExit(), 1602);  // cancelled by the user
}

TEST_F(WizardTest, EscapeOnAPageCancels) {
  const std::wstring setup = Build("keys-escape", "flags = [\"show-choose-dir\", \"no-greeting\"]");
  WizardRun run(L"\"" + setup + L"\"");
  HWND page = run.WaitForDialog(kSpaceRequired);
  ASSERT_TRUE(page);
  PressKeys(page, {VK_ESCAPE});
  HWND cancelled = run.WaitForBox(3000);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(BoxText(cancelled), L"The installation was cancelled. Wizard Test has not been installed.");
  PressKeys(cancelled, {VK_RETURN});
  EXPECT_EQ(run.WaitExit(), 1602);  // cancelled by the user
}

// The sample's project with every page in `layout`, its files found where
// the sample keeps them.
std::wstring SampleInLayout(const std::wstring& root, const std::string& layout) {
  std::ifstream in(Ansi(WinePath(PS_HELLO_PROJECT)));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string dir = Ansi(WinePath(PS_HELLO_PROJECT));
  dir = dir.substr(0, dir.rfind('\\') + 1);
  for (char& c : dir)
    if (c == '\\') c = '/';
  for (const char* relative : {"\"files/", "[\"LICENSE.txt", "[\"README.txt"}) {
    const std::string from = relative, to = from.substr(0, from.find_first_not_of("[\"")) + dir +
                                             from.substr(from.find_first_not_of("[\""));
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  const size_t layouts = text.find("[wizard.layouts]\n");
  text.erase(layouts, text.find("\n\n", layouts) - layouts);
  text.insert(layouts, "[wizard.layouts]\n");
  for (const char* page : {"greeting", "language", "license", "readme", "choose_dir", "start_menu", "progress", "summary"})
    text.insert(layouts + 17, std::string(page) + " = \"" + layout + "\"\n");
  const std::wstring project = root + L"\\hello-" + std::wstring(layout.begin(), layout.end()) + L".toml";
  std::ofstream(Ansi(project)) << text;
  return project;
}

// The sample as its publisher gets it in the other two layouts: the band
// pages carry the product's title line, the plain greeting is a box.
TEST_F(WizardTest, SamplePagesInThePlainAndBandLayouts) {
  for (const std::string layout : {"plain", "band"}) {
    SCOPED_TRACE(layout);
    const bool band = layout == "band";
    const std::wstring setup = *root_ + L"\\hello-" + std::wstring(layout.begin(), layout.end()) + L".exe";
    ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + SampleInLayout(*root_, layout) + L"\" -o \"" +
                       setup + L"\" --engine \"" + EnginePath() + L"\""),
              0);
    ForgetInstalledProduct(L"Hello");
    WizardRun run(L"\"" + setup + L"\"");
    const std::string shot = "sample-" + layout + "-";
    HWND page = run.WaitForDialog(kLanguages);
    ASSERT_TRUE(page);
    EXPECT_EQ(GetDlgItem(page, kBand) != nullptr, band);
    if (band) {
      EXPECT_EQ(ItemText(page, 1034), L"Hello");
      EXPECT_EQ(WindowTextOf(page), L"Hello Setup");
    }
    EXPECT_TRUE(SaveScreenshot(page, shot + "language"));
    Press(page, kNext);
    HWND greeting = NextPage(run, page, band ? kBand : 0xFFFF);
    ASSERT_TRUE(greeting);
    EXPECT_TRUE(SaveScreenshot(greeting, shot + "greeting"));
    Press(greeting, band ? kNext : IDOK);
    page = NextPage(run, greeting, kTextBox);
    ASSERT_TRUE(page);
    if (band) {
      EXPECT_EQ(ItemText(page, 1034), L"Hello");
    }
    EXPECT_TRUE(SaveScreenshot(page, shot + "license"));
    page = AcceptToFolderPage(run, page);
    ASSERT_TRUE(page);
    EXPECT_TRUE(SaveScreenshot(page, shot + "choosedir"));
    Press(page, kCancel);
    HWND box = run.WaitForBox();
    ASSERT_TRUE(box);
    Press(box, IDOK);
    EXPECT_EQ(run.WaitExit(), 1602);  // cancelled by the user
  }
}

// ---- Every page at 96 and at 144 DPI, in English and in the longer German

struct FitWalk {
  HWND page;
  HFONT font;  // the page's, made here: another process's font handle is not ours
  RECT client;
  std::string found;
};

// Adds to the walk's findings when `item`'s text is wider or taller than the
// control, or the control lies outside the page.
BOOL CALLBACK CheckFit(HWND item, LPARAM param) {
  FitWalk& w = *reinterpret_cast<FitWalk*>(param);
  if (!IsWindowVisible(item)) return TRUE;
  wchar_t className[32] = {};
  GetClassNameW(item, className, 32);
  RECT r;
  GetWindowRect(item, &r);
  MapWindowPoints(nullptr, w.page, reinterpret_cast<POINT*>(&r), 2);
  const int id = GetDlgCtrlID(item);
  if (r.left < 0 || r.top < 0 || r.right > w.client.right || r.bottom > w.client.bottom)
    w.found += "control " + std::to_string(id) + " lies outside the page; ";
  const LONG style = GetWindowLongW(item, GWL_STYLE);
  const bool isStatic = lstrcmpiW(className, L"Static") == 0;
  const bool isButton = lstrcmpiW(className, L"Button") == 0;
  if (!isStatic && !isButton) return TRUE;
  const LONG staticKind = style & SS_TYPEMASK, buttonKind = style & BS_TYPEMASK;
  if (isStatic && staticKind != SS_LEFT && staticKind != SS_CENTER && staticKind != SS_RIGHT &&
      staticKind != SS_LEFTNOWORDWRAP)
    return TRUE;  // pictures and frames
  if (isButton && buttonKind == BS_GROUPBOX) return TRUE;
  const std::wstring text = ItemText(w.page, id);
  if (text.empty()) return TRUE;
  HDC dc = GetDC(item);
  HGDIOBJ old = SelectObject(dc, w.font);
  const int width = r.right - r.left, height = r.bottom - r.top;
  bool fits = true;
  // Measured as the control draws: SS_CENTERIMAGE keeps a text to one line
  // however high the control is, and so does SS_LEFTNOWORDWRAP.
  const bool oneLine = staticKind == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE);
  if (isStatic && !oneLine) {
    RECT need = {0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    fits = need.bottom <= height && need.right <= width;
  } else {
    RECT need = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
    int room = width;
    if (isButton && (buttonKind == BS_AUTOCHECKBOX || buttonKind == BS_CHECKBOX ||
                     buttonKind == BS_AUTORADIOBUTTON || buttonKind == BS_RADIOBUTTON))
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 2;
    else if (isButton)
      room -= 2 * GetSystemMetrics(SM_CXEDGE);
    fits = need.right <= room && need.bottom <= height;
  }
  SelectObject(dc, old);
  ReleaseDC(item, dc);
  if (!fits) w.found += "text of control " + std::to_string(id) + " does not fit; ";
  return TRUE;
}

// What of `page` does not fit at `dpi`; empty when everything does. Pages
// use the dialog font of their templates, message boxes the system's.
std::string Misfits(HWND page, int dpi, bool box = false) {
  LOGFONTW face = {};
  if (box) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    face = metrics.lfMessageFont;
    // The metrics are read in the test's own process and taken as those of 96 DPI, then scaled: a
    // height of -12 becomes -18 at 144.
    face.lfHeight = MulDiv(face.lfHeight, dpi, 96);
  } else {
    // Ten points in pixels: 13 at 96 DPI, 20 at 144. The minus sign makes it the height of the
    // characters and not of the whole line cell.
    face.lfHeight = -MulDiv(10, dpi, 72);
    face.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(face.lfFaceName, L"MS Shell Dlg");
  }
  FitWalk walk = {page, CreateFontIndirectW(&face), {}, {}};
  GetClientRect(page, &walk.client);
  EnumChildWindows(page, CheckFit, reinterpret_cast<LPARAM>(&walk));
  DeleteObject(walk.font);
  return walk.found;
}

// The display's resolution for the programs started from now on.
void SetLogPixels(DWORD dpi) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  RegCloseKey(key);
}

TEST_F(WizardTest, PagesFitTheirTextsAt96And144Dpi) {
  const std::wstring setup = *root_ + L"\\hello-dpi.exe";
  ASSERT_EQ(RunToEnd(L"\"" + WinePath(PS_PSBUILD_EXE) + L"\" build -q \"" + WinePath(PS_HELLO_PROJECT) + L"\" -o \"" +
                     setup + L"\" --engine \"" + EnginePath() + L"\""),
            0);
  int greetingWidth[2] = {0, 0};
  for (int pass = 0; pass < 4; ++pass) {
    const DWORD dpi = pass < 2 ? 96 : 144;
    const int language = pass % 2;  // 1: German, whose texts are longer
    const std::string tag = std::to_string(dpi) + (language ? "-de" : "-en");
    SCOPED_TRACE(tag);
    SetLogPixels(dpi);
    ForgetInstalledProduct(L"Hello");
    WizardRun run(L"\"" + setup + L"\"");
    HWND page = run.WaitForDialog(kLanguages);
    ASSERT_TRUE(page);
    Select(page, language);
    EXPECT_EQ(Misfits(page, dpi), "") << "language page";
    Press(page, kNext);
    page = NextPage(run, page, kPanel);
    ASSERT_TRUE(page);
    RECT r;
    GetWindowRect(page, &r);
    if (language == 0) greetingWidth[pass / 2] = r.right - r.left;
    EXPECT_EQ(Misfits(page, dpi), "") << "greeting";
    EXPECT_TRUE(SaveScreenshot(page, "dpi-" + tag + "-greeting"));
    Press(page, kNext);
    page = NextPage(run, page, kTextBox);  // the license
    ASSERT_TRUE(page);
    EXPECT_EQ(Misfits(page, dpi), "") << "license";
    page = AcceptToFolderPage(run, page);
    ASSERT_TRUE(page);
    EXPECT_EQ(Misfits(page, dpi), "") << "choose folder";
    EXPECT_TRUE(SaveScreenshot(page, "dpi-" + tag + "-choosedir"));
    Press(page, kCancel);
    if (HWND box = run.WaitForBox()) {
      EXPECT_EQ(Misfits(box, dpi, true), "") << "cancel question";
      Press(box, IDYES);
    }
    if (HWND box = run.WaitForBox(3000)) Press(box, IDOK);
    run.WaitExit();
  }
  SetLogPixels(96);
  // The pages grow with the resolution: the engine is aware of it.
  EXPECT_GT(greetingWidth[1] * 10, greetingWidth[0] * 13) << greetingWidth[0] << " " << greetingWidth[1];
}

// ---- Texts that stand centred in their room: Language and Summary

// The page text's rectangle, in dialog units, as the template gives it.
struct TextRoom {
  const char* layout;
  RECT language, summary;
};

TEST_F(WizardTest, LanguageAndSummaryTextsWrapCentredInEachLayout) {
  const TextRoom rooms[] = {
      {"plain", {4, 4, 276, 20}, {4, 4, 276, 28}},
      {"panel", {102, 4, 276, 20}, {102, 4, 276, 28}},
      {"band", {4, 30, 276, 46}, {4, 30, 276, 54}},
  };
  // A name of 49 characters: the summary's text takes two lines of its three.
  const std::string name = "Parnassel Professional Studio Suite Enterprise 27";
  for (const TextRoom& room : rooms) {
    SCOPED_TRACE(room.layout);
    const std::string layout = room.layout;
    const std::wstring setup =
        Build("centred-" + layout, "flags = [\"no-greeting\", \"offer-log\", \"always-write-log\"]",
              "[wizard.layouts]\nlanguage = \"" + layout + "\"\nsummary = \"" + layout +
                  "\"\n[[language]]\nname = \"English\"\n[language.messages]\n"
                  "language-text = \"Choose the language in which <product> is installed:\"\n"
                  "[[language]]\nname = \"Deutsch\"\n",
              name);
    WizardRun run(L"\"" + setup + L"\" /d:\"" + Target(L"centred") + L"\"");
    struct Page {
      int id;
      const RECT& room;
      const char* what;
    } pages[] = {{kLanguages, room.language, "language"}, {kShowLog, room.summary, "summary"}};
    HWND page = nullptr;
    for (const Page& p : pages) {
      SCOPED_TRACE(p.what);
      page = NextPage(run, page, p.id);
      ASSERT_TRUE(page);
      EXPECT_EQ(Misfits(page, 96), "");
      const RECT text = ItemDialogUnits(page, kText);
      EXPECT_NEAR(text.top + text.bottom, p.room.top + p.room.bottom, 2);
      EXPECT_GE(text.top, p.room.top - 1);
      EXPECT_LE(text.bottom, p.room.bottom + 1);
      EXPECT_TRUE(SaveScreenshot(page, std::string("centred-") + p.what + "-" + layout));
      Press(page, kNext);
    }
    EXPECT_EQ(run.WaitExit(), 1);
  }
}

}  // namespace
