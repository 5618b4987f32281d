// The shell link object: one .lnk file from its texts.
#include <windows.h>
#include <shlobj.h>

#include "core/file_system.h"
#include "core/path.h"
#include "engine/shortcut_rules.h"
#include "platform/ole_win32.h"

namespace {

// The three identifiers the link needs, without the system library of all.
const GUID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

const wchar_t* Win(const String& text) { return reinterpret_cast<const wchar_t*>(text.TextW()); }

}  // namespace

bool WriteShellLink(String& linkW, const LinkTexts& texts, uint32_t flags) {
  IShellLinkW* link = nullptr;
  if (FAILED(OleReady().createInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW,
                                      reinterpret_cast<void**>(&link))))
    return false;
  link->SetPath(Win(texts.targetW));
  link->SetIconLocation(Win(texts.iconW.IsEmpty() ? texts.targetW : texts.iconW), 0);
  if (!texts.argumentsW.IsEmpty()) link->SetArguments(Win(texts.argumentsW));
  if (flags & kLinkMinimized)
    link->SetShowCmd(SW_SHOWMINNOACTIVE);
  else if (flags & kLinkMaximized)
    link->SetShowCmd(SW_SHOWMAXIMIZED);
  const String directoryW = LinkWorkingDirectoryW(texts.workingDirW);
  if (!directoryW.IsEmpty()) link->SetWorkingDirectory(Win(directoryW));

  bool saved = false;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(kPersistFile, reinterpret_cast<void**>(&file)))) {
    AddLinkExtensionW(linkW);
    MakeDirectoryW(DirectoryPartW(linkW.TextW()).TextW());
    saved = file->Save(Win(linkW), TRUE) == S_OK;
    file->Release();
  }
  link->Release();
  return saved;
}
