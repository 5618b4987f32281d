// The wizard's pages, one dialog procedure each over the shared frame.
#include "ui/wizard_pages.h"

#include <shlobj.h>

#include "common/package_format.h"
#include "core/path.h"
#include "engine/install_dir.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "package/settings_records.h"
#include "platform/ole_win32.h"
#include "platform/os_version.h"
#include "ui/background_window.h"
#include "ui/dialog_ids.h"
#include "ui/page_frame.h"
#include "ui/progress_window.h"

namespace {

// Only the pointer type changes, since wchar_t has 16 bits on Windows; the text must outlive the
// use of the pointer.
const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }
// MAX_PATH (260) less the closing zero.
const int kFolderLimit = 259;

// The page being shown: its layout and the texts of its own.
struct PageTexts {
  int layout;
  int subtitle;
  int text;
  RECT textBox;  // the page text's rectangle as the template places it
};
PageTexts gPage;
const String* gPageTextW;  // License and Readme: the text of the box
String* gFolderW;          // ChooseDir and StartMenu: the edited folder
// Made when the text box first asks for its colours and deleted with the dialog.
HBRUSH gWhite;

// The page's texts in the current language; the Language and Summary texts
// stand centred up and down in their room.
void LabelPage(SetupState& state, HWND dialog, int next, int cancel) {
  SetItemMessage(state, dialog, IDC_TEXT, gPage.text);
  if (gPage.text == kMsgLanguageText || gPage.text == kMsgSummaryText)
    CentreTextVertically(dialog, IDC_TEXT, gPage.textBox);
  SetButton(state, dialog, IDC_NEXT, next, IDB_BUTTON_OK);
  if (cancel >= 0) SetButton(state, dialog, IDC_CANCEL, cancel, IDB_BUTTON_CANCEL);
  SetHeader(state, dialog, gPage.layout, gPage.subtitle);
}

void StartPage(SetupState& state, HWND dialog, int next, int cancel) {
  StartDialog(state, dialog);
  RECT& box = gPage.textBox;
  GetWindowRect(GetDlgItem(dialog, IDC_TEXT), &box);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
  LabelPage(state, dialog, next, cancel);
}

INT_PTR Show(SetupState& state, const char* base, int layoutIndex, int subtitle, int text, DLGPROC proc) {
  gPage = {state.pageLayouts[layoutIndex], subtitle, text, {}};
  wchar_t name[24];
  TemplateName(base, gPage.layout, name);
  return RunPage(state, name, proc);
}

// ---- Language


String UserLanguageName(LCTYPE kind) {
  wchar_t name[128] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, kind, name, 128);
  return String::FromW(reinterpret_cast<const wchar16*>(name));
}

int PreselectedLanguage(const SetupState& state) {
  return ::PreselectedLanguage(state.languages.names, UserLanguageName(LOCALE_SNATIVELANGNAME),
                               UserLanguageName(LOCALE_SENGLANGUAGE));
}

INT_PTR CALLBACK LanguageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
  switch (message) {
    case WM_INITDIALOG: {
      const Vector<String>& names = state.languages.names;
      for (int32_t i = 0; i < names.Count(); ++i) {
        String nameW;
        ToWide(names[i].Text(), names[i].Length(), nameW, kCodePageWindows1252);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AsWin(nameW)));
      }
      const int chosen = PreselectedLanguage(state);
      SendMessageW(list, LB_SETCURSEL, chosen, 0);
      SetLanguage(state, chosen);
      StartPage(state, dialog, kMsgNext, kMsgCancel);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_LANGUAGES && HIWORD(wParam) == LBN_SELCHANGE) {
        const LRESULT chosen = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (chosen >= 0) SetLanguage(state, int32_t(chosen));
        // Only the texts change: the page stays where the user may have moved it.
        LabelPage(state, dialog, kMsgNext, kMsgCancel);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_LANGUAGES && HIWORD(wParam) == LBN_DBLCLK) {
        EndDialog(dialog, IDC_NEXT);
        return TRUE;
      }
      break;
  }
  INT_PTR result = FALSE;
  return FrameMessage(state, dialog, message, wParam, lParam, result) ? result : FALSE;
}

// ---- Greeting, License, Readme: a text and two buttons

INT_PTR CALLBACK TextPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  switch (message) {
    case WM_INITDIALOG:
      // The licence page has accept and decline in place of next and cancel; the button IDs stay
      // the same, so the answers do too.
      if (gPage.text == kMsgLicenseText) {
        StartPage(state, dialog, kMsgLicenseAccept, kMsgLicenseDecline);
      } else {
        StartPage(state, dialog, kMsgNext, kMsgCancel);
      }
      // Replaces the text StartPage has just set by the same greeting two lines lower.
      if (gPage.text == kMsgGreeting && gPage.layout != 1) {
        String textW = MessageCopy(state, kMsgGreeting);
        textW.PrependW(u"\r\n\r\n");
        SetItemTextW(dialog, IDC_TEXT, textW);
      }
      // The greeting has no text box; TRUE lets the dialog manager choose the focus.
      if (!gPageTextW) return TRUE;
      // The reader starts at the top of the text, not with all of it selected.
      SetItemTextW(dialog, IDC_TEXTBOX, *gPageTextW);
      SetFocus(GetDlgItem(dialog, IDC_NEXT));
      // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its default
      // control.
      return FALSE;
    // A read-only edit box asks for its colours with this message, not WM_CTLCOLOREDIT. The brush
    // is returned directly, as dialog procedures do for colour messages, and has to live as long
    // as the box may paint with it.
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_TEXTBOX)) {
        if (!gWhite) gWhite = CreateSolidBrush(RGB(255, 255, 255));
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        return reinterpret_cast<INT_PTR>(gWhite);
      }
      break;
    case WM_DESTROY:
      // The null makes the next page create a new brush rather than use the deleted one. The
      // message still goes on to FrameMessage.
      if (gWhite) DeleteObject(gWhite);
      gWhite = nullptr;
      break;
  }
  INT_PTR result = FALSE;
  return FrameMessage(state, dialog, message, wParam, lParam, result) ? result : FALSE;
}

bool ShowTextPage(SetupState& state, const char* base, int layoutIndex, int subtitle, int text, const String* boxW) {
  // The text is borrowed for the time of the dialog only and the pointer cleared afterwards; null
  // means a page without a text box.
  gPageTextW = boxW;
  const INT_PTR answer = Show(state, base, layoutIndex, subtitle, text, TextPageProc);
  gPageTextW = nullptr;
  return answer != IDC_CANCEL;
}

// ---- ChooseDir and StartMenu: a folder with a Browse button

bool StartMenuPageFollows(const SetupState& state) {
  // Decides the label of the folder page's button: a reinstallation that already knows its Start
  // menu folder has no further page to ask for it.
  if (state.isReinstall && !state.earlierProductStartMenu.IsEmpty()) return false;
  return !state.automaticMode && HasFlag(state.ProductFlags, kFlagShowStartMenu);
}

// Runs at the start and after each change of the folder, since the space required depends on the
// cluster size of the drive named in the box.
void ShowSpace(SetupState& state, HWND dialog) {
  String pathW = ItemTextW(dialog, IDC_FOLDER);
  pathW.TrimW();
  String lineW = MessageCopy(state, kMsgSpaceRequired);
  lineW.AppendW(u" ");
  AppendSizeW(lineW, RequiredSpace(state, ClusterSizeOf(pathW)));
  SetItemTextW(dialog, IDC_SPACE_REQUIRED, lineW);
  lineW = MessageCopy(state, kMsgSpaceAvailable);
  // "D:\Apps" gives 'D' and the root "D:\"; a network path or a half-typed one gives 0.
  const wchar16 drive = pathW.LengthW() >= 2 && pathW.AtW(1) == u':' ? pathW.AtW(0) : 0;
  ULARGE_INTEGER available, total, free;
  const wchar_t root[] = {wchar_t(drive), L':', L'\\', 0};
  // The 0x20 bit turns capitals into small letters: 'D' (0x44) becomes 'd' (0x64), while 0 becomes
  // a space and fails. Without a drive letter, or when the query fails, the line keeps its label
  // without a number.
  if (((drive | 0x20) >= u'a' && (drive | 0x20) <= u'z') && GetDiskFreeSpaceExW(root, &available, &total, &free)) {
    lineW.AppendW(u" ");
    // The space open to this user, which a quota can make smaller than the free space of the
    // drive.
    AppendSizeW(lineW, int64_t(available.QuadPart));
  }
  SetItemTextW(dialog, IDC_SPACE_AVAILABLE, lineW);
}

// Backslashes may separate nested folders, as in "Tools\Editor", but not lead or be doubled. An
// empty name passes and stands for the Programs root itself.
bool ValidStartMenuName(const String& nameW) {
  for (const wchar16* c = u"/\"<>|*?:;"; *c; ++c)
    if (nameW.ContainsW(*c)) return false;
  return !nameW.StartsWithW(u"\\") && nameW.FindW(u"\\\\") < 0;
}

String gBrowseStartW;
String gBrowseTitleW;
// The browser's line of text above its tree.
const int kBrowseTitle = 0x3742;

void SelectBrowseStart(HWND browser) {
  // TRUE says that the last argument is a path text and not an item list.
  SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(AsWin(gBrowseStartW)));
}

// Windows 7's browser fills its tree after it reports itself ready, so the
// first selection does not scroll into view; a second one a moment later does.
void CALLBACK SelectBrowseStartAgain(HWND browser, UINT, UINT_PTR timer, DWORD) {
  // Windows timers repeat; killed first, this one fires once and does not pull the user's later
  // selection back.
  KillTimer(browser, timer);
  SelectBrowseStart(browser);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM) {
  if (message == BFFM_INITIALIZED) {
    // The page's text is the line above the tree; the caption is the
    // page's short subtitle, as a long text would be cut in the title bar.
    SetDlgItemTextW(browser, kBrowseTitle, AsWin(gBrowseTitleW));
    SetWindowTextW(browser, AsWin(MessageCopy(gSetup, gPage.subtitle)));
    SetWindowLongW(browser, GWL_STYLE, GetWindowLongW(browser, GWL_STYLE) & ~DS_CONTEXTHELP);
    SetWindowLongW(browser, GWL_EXSTYLE, GetWindowLongW(browser, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
    SelectBrowseStart(browser);
    if (OsIsWindows7Workstation(CurrentOs())) SetTimer(browser, 1, 400, SelectBrowseStartAgain);
  }
  return 0;
}

// The chosen folder, or an empty text when the user cancelled.
String BrowseFolder(HWND owner, int title, int rootFolder, bool shared, const String& startW) {
  gBrowseTitleW = MessageCopy(gSetup, title);
  gBrowseStartW = startW;
  LPITEMIDLIST root = nullptr;
  if (rootFolder >= 0) SHGetSpecialFolderLocation(owner, rootFolder, &root);
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pidlRoot = root;
  info.lpszTitle = AsWin(gBrowseTitleW);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | (shared ? BIF_SHAREABLE : 0);
  info.lpfn = BrowseCallback;
  String chosenW;
  if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item, path)) chosenW = String::FromW(reinterpret_cast<const wchar16*>(path));
    OleReady().taskMemFree(item);
  }
  if (root) OleReady().taskMemFree(root);
  return chosenW;
}

String ProgramsRootW(const SetupState& state) {
  wchar_t path[MAX_PATH] = {};
  // The choice of folder has to match the one in Browse, which strips this path from the user's
  // selection.
  SHGetSpecialFolderPathW(nullptr, path, state.ShortcutMode == 1 ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS, FALSE);
  return String::FromW(reinterpret_cast<const wchar16*>(path));
}

void Browse(SetupState& state, HWND dialog) {
  const bool startMenu = gPage.text == kMsgStartMenuText;
  String currentW = ItemTextW(dialog, IDC_FOLDER);
  String chosenW;
  if (startMenu) {
    String rootW = ProgramsRootW(state);
    String startW = rootW;
    // With the root "C:\Menu\Programs" and "Tools" in the box the browser opens at
    // "C:\Menu\Programs\Tools". If that is chosen, removing the root leaves "\Tools" and the loop
    // below "Tools".
    if (!currentW.IsEmpty()) {
      startW.AppendW(u"\\");
      startW.Append(currentW);
    }
    chosenW = BrowseFolder(dialog, kMsgStartMenuText, state.ShortcutMode == 1 ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS,
                           true, startW);
    if (!chosenW.IsEmpty()) {
      // A name below the Programs root, or the root itself as an empty name.
      if (chosenW.StartsWithW(rootW.TextW(), true)) chosenW.EraseW(0, rootW.LengthW());
      while (chosenW.StartsWithW(u"\\")) chosenW.EraseW(0, 1);
      SetItemTextW(dialog, IDC_FOLDER, chosenW);
    }
  } else {
    const bool local = HasFlag(state.ProductFlags, kFlagRefuseNetworkDir);
    chosenW = BrowseFolder(dialog, kMsgChooseDirText, local ? -1 : CSIDL_DRIVES, !local, currentW);
    // A cancelled browser leaves the typed folder as it was. New text in a single-line box sends
    // EN_CHANGE, so FolderProc refreshes the space lines by itself.
    if (!chosenW.IsEmpty()) SetItemTextW(dialog, IDC_FOLDER, chosenW);
  }
  SetFocus(GetDlgItem(dialog, IDC_FOLDER));
}

INT_PTR CALLBACK FolderProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  const bool startMenu = gPage.text == kMsgStartMenuText;
  switch (message) {
    case WM_INITDIALOG:
      // The button says Install on the last page before the installation and Next when the Start
      // menu page is still to come.
      StartPage(state, dialog, startMenu || !StartMenuPageFollows(state) ? kMsgInstall : kMsgNext, kMsgCancel);
      SetButton(state, dialog, IDC_BROWSE, kMsgBrowse, IDB_BUTTON_BROWSE);
      // Limits typing and pasting only, not the text set by the program on the next line.
      SendDlgItemMessageW(dialog, IDC_FOLDER, EM_LIMITTEXT, kFolderLimit, 0);
      SetItemTextW(dialog, IDC_FOLDER, *gFolderW);
      if (!startMenu) ShowSpace(state, dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_FOLDER && HIWORD(wParam) == EN_CHANGE) {
        if (startMenu)
          EnableWindow(GetDlgItem(dialog, IDC_NEXT), ValidStartMenuName(ItemTextW(dialog, IDC_FOLDER)));
        else
          ShowSpace(state, dialog);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        Browse(state, dialog);
        return TRUE;
      }
      // Only Next writes to the caller's text; after a cancel it is unchanged. The command is not
      // used up here but goes on to FrameMessage.
      if (LOWORD(wParam) == IDC_NEXT && HIWORD(wParam) == BN_CLICKED) *gFolderW = ItemTextW(dialog, IDC_FOLDER);
      break;
  }
  INT_PTR result = FALSE;
  return FrameMessage(state, dialog, message, wParam, lParam, result) ? result : FALSE;
}

// The raw answer is returned because ChooseDir has to tell a missing page from Next and Cancel.
INT_PTR ShowFolderPage(SetupState& state, const char* base, int layoutIndex, int subtitle, int text, String& folderW) {
  gFolderW = &folderW;
  const INT_PTR answer = Show(state, base, layoutIndex, subtitle, text, FolderProc);
  gFolderW = nullptr;
  return answer;
}

// ---- Summary

struct SummaryOption {
  int id;
  int message;
  // The field that receives the state of the box, so that one loop can store or clear all the
  // options.
  bool SetupState::*chosen;
};
// The order is fixed: OptionApplies identifies an option by its index here.
const SummaryOption kSummaryOptions[] = {
    {IDC_LAUNCH, kMsgSummaryLaunch, &SetupState::launchChosen},
    {IDC_OPEN_FIRST, kMsgSummaryOpenFirst, &SetupState::openFirstChosen},
    {IDC_OPEN_SECOND, kMsgSummaryOpenSecond, &SetupState::openSecondChosen},
    {IDC_SHOW_LOG, kMsgSummaryShowLog, &SetupState::showLogChosen},
};

// Returns whether the box is shown and sets `checked` on each path. The log option, index 3, needs
// both flags and starts unchecked.
bool OptionApplies(const SetupState& state, int index, bool& checked) {
  switch (index) {
    case 0: checked = HasFlag(state.ProductFlags2, kFlags2LaunchChecked); return !state.launchOnExit.IsEmpty();
    case 1: checked = HasFlag(state.ProductFlags2, kFlags2OpenFirstChecked); return !state.openOnExit1.IsEmpty();
    case 2: checked = HasFlag(state.ProductFlags2, kFlags2OpenSecondChecked); return !state.openOnExit2.IsEmpty();
  }
  checked = false;
  return HasFlag(state.ProductFlags, kFlagOfferLog) && HasFlag(state.ProductFlags, kFlagAlwaysWriteLog);
}

void PlaceSummaryOptions(SetupState& state, HWND dialog) {
  int shown = 0;
  bool checked;
  // Counted beforehand, because in layout 0 the first row's place depends on how many rows follow.
  for (int i = 0; i < 4; ++i) shown += OptionApplies(state, i, checked);
  const int layout = gPage.layout;
  int x = layout == 0 ? 4 : layout == 1 ? 102 : 20;
  // Each missing row moves the start of layout 0 down by 7, half the row distance of 14, so the
  // group stays centred: four rows begin at 32, 46, 60 and 74, two at 46 and 60, both around 53.
  int y = layout == 0 ? 32 + 7 * (4 - shown) : layout == 1 ? 52 : 78;
  for (int i = 0; i < 4; ++i) {
    HWND box = GetDlgItem(dialog, kSummaryOptions[i].id);
    if (!OptionApplies(state, i, checked)) {
      ShowWindow(box, SW_HIDE);
      // SummaryProc reads hidden boxes as well, so one that does not apply must read as not
      // chosen.
      SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
      continue;
    }
    RECT r = {x, y, 275, y + 9};
    // The numbers are dialog units; this turns them into pixels for the dialog's font.
    MapDialogRect(dialog, &r);
    MoveWindow(box, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    SetItemMessage(state, dialog, kSummaryOptions[i].id, kSummaryOptions[i].message);
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    y += 14;
  }
}

INT_PTR CALLBACK SummaryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  switch (message) {
    case WM_INITDIALOG:
      StartPage(state, dialog, kMsgOk, -1);
      PlaceSummaryOptions(state, dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_NEXT && HIWORD(wParam) == BN_CLICKED)
        for (const SummaryOption& option : kSummaryOptions)
          state.*option.chosen = IsDlgButtonChecked(dialog, option.id) == BST_CHECKED;
      break;
  }
  INT_PTR result = FALSE;
  return FrameMessage(state, dialog, message, wParam, lParam, result) ? result : FALSE;
}

class Wizard : public InstallerPages {
 public:
  bool Language(SetupState& state) override {
    return Show(state, "LANGUAGEDLG", kLayoutLanguage, kMsgLanguageSubtitle, kMsgLanguageText, LanguageProc) !=
           IDC_CANCEL;
  }
  void RepaintBackground(SetupState& state) override {
    if (state.backgroundWindow) InvalidateRect(static_cast<HWND>(state.backgroundWindow), nullptr, TRUE);
  }
  bool Greeting(SetupState& state) override {
    if (state.pageLayouts[kLayoutGreeting] == 0) {
      const String textW = MessageCopy(state, kMsgGreeting), captionW = MessageCopy(state, kMsgMainTitle);
      return AskGreeting(state, textW, captionW);
    }
    return ShowTextPage(state, "GREETINGDLG", kLayoutGreeting, kMsgGreetingSubtitle, kMsgGreeting, nullptr);
  }
  bool Password(SetupState& state) override { return AskPassword(state); }
  bool License(SetupState& state, const String& textW) override {
    return ShowTextPage(state, "LICENSEDLG", kLayoutLicense, kMsgLicenseSubtitle, kMsgLicenseText, &textW);
  }
  bool Readme(SetupState& state, const String& textW) override {
    return ShowTextPage(state, "READMEDLG", kLayoutReadme, kMsgReadmeSubtitle, kMsgReadmeText, &textW);
  }
  PageAnswer ChooseDir(SetupState& state, String& directoryW) override {
    const INT_PTR answer =
        ShowFolderPage(state, "CHOOSEDIRDLG", kLayoutChooseDir, kMsgChooseDirSubtitle, kMsgChooseDirText, directoryW);
    // Without its template nobody can type another folder.
    if (answer != IDC_NEXT && answer != IDC_CANCEL) return kPageMissing;
    return answer == IDC_NEXT ? kPageNext : kPageCancel;
  }
  bool StartMenu(SetupState& state) override {
    String nameW;
    PathToWide(state.ProductStartMenu.Text(), nameW);
    const INT_PTR answer =
        ShowFolderPage(state, "STARTMENUDLG", kLayoutStartMenu, kMsgStartMenuSubtitle, kMsgStartMenuText, nameW);
    if (answer == IDC_NEXT) state.ProductStartMenu = PathFromWide(nameW.TextW(), nameW.LengthW());
    return answer != IDC_CANCEL;
  }
  void Summary(SetupState& state) override {
    const INT_PTR answer = Show(state, "SUMMARYDLG", kLayoutSummary, kMsgSummarySubtitle, kMsgSummaryText, SummaryProc);
    if (answer != IDC_NEXT)
      for (const SummaryOption& option : kSummaryOptions) state.*option.chosen = false;
  }
  void CreateProgressWindow(SetupState& state) override { ::CreateProgressWindow(state); }
  bool MustUninstall(SetupState& state) override { return AskMustUninstall(state); }
  void CreateBackgroundWindow(SetupState& state) override { CreateBackground(state); }
};

}  // namespace

InstallerPages& WizardPages() {
  // Made at the first call and shared by all callers, who must not delete it.
  static Wizard wizard;
  return wizard;
}
