// The documents the shortcut step leaves beside the product: the background
// bitmap for the uninstaller's window, and the readme and licence texts as
// files of the installation folder.
#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/installation_sequence.h"
#include "engine/setup_state.h"
#include "engine/shortcut_rules.h"
#include "engine/shortcuts.h"
#include "platform/shell_folders.h"

namespace {

// Each non-empty text as stem.txt or stemN.txt; a failed write is not news.
void WriteTexts(SetupState& st, const Vector<String>& texts, const char* stem) {
  int32_t number = 0;
  for (int32_t i = 0; i < texts.Count(); ++i) {
    const String& text = texts[i];
    if (text.IsEmpty()) continue;
    ++number;
    String pathW;
    PathToWide(DocumentFileName(stem, number, number == 1 && i == texts.Count() - 1).Text(), pathW);
    pathW = JoinFolderW(st.installDirWide, pathW.TextW());
    SetProgressText(st, PathFromWide(pathW.TextW()));
    if (SaveFileW(pathW.TextW(), text.Data(), text.Length()) == kFileOk)
      RecordForUninstallW(st, pathW.TextW(), kUninstallFile);
  }
}

}  // namespace

void SaveBackgroundBitmap(SetupState& state) {
  String file = BitmapFileHeader(state.backgroundBitmap);
  if (file.IsEmpty()) return;
  file.Append(state.backgroundBitmap);
  const String pathW = JoinFolderW(state.uninstallDataDirWide, u"Installer Background.BMP");
  if (SaveFileW(pathW.TextW(), file.Data(), file.Length()) == kFileOk)
    RecordForUninstallW(state, pathW.TextW(), kUninstallFile);
}

void WriteReadmeAndLicenseFiles(SetupState& state) {
  if (HasFlag(state.ProductFlags, kFlagWriteReadmeFiles)) WriteTexts(state, state.readmeTexts, "readme");
  if (HasFlag(state.ProductFlags, kFlagWriteLicenseFiles)) WriteTexts(state, state.licenseTexts, "eula");
}
