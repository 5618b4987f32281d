// The file rules' questions to Windows: existence, times and version
// resources of the file already there, folders, the writing, fonts.
#include <windows.h>

#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/installation_sequence.h"
#include "platform/shell_folders.h"
#include "platform/system_library_win32.h"

namespace {

// In bytes, 1,048,576; a file of exactly this size already counts as long.
const uint32_t kLongWrite = 1 << 20;

const wchar_t* Win(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

// False when the path cannot be converted. Exists, LastWriteTime and FileVersionText then answer
// as if there were no file.
bool Wide(const String& path, String& wide) { return PathToWide(path.Text(), wide); }

// The text of one string of the version block, UTF-16 to 8-bit.
bool QueryVersionString(void* block, const wchar_t* query, String& text) {
  void* value = nullptr;
  UINT units = 0;
  if (!VersionEntries().query(block, query, &value, &units) || !value || units == 0) return false;
  const wchar16* w = static_cast<const wchar16*>(value);
  int32_t n = LengthOfW(w);
  if (n > int32_t(units)) n = int32_t(units);
  return FromWide(w, n, text, kCodePageAnsi, true) && !text.IsEmpty();
}

class WindowsFileRules : public FileRulesSystem {
 public:
  bool Exists(const String& path) override {
    String wide;
    // Attributes are there for folders too, so a folder of this name also counts as existing.
    return Wide(path, wide) && GetFileAttributesW(Win(wide)) != INVALID_FILE_ATTRIBUTES;
  }

  bool IsFolder(const String& path) override { return IsFolderPath(path.Text()); }

  bool LastWriteTime(const String& path, PackageFileDate& date) override {
    String wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    SYSTEMTIME st;
    if (!Wide(path, wide) || !GetFileAttributesExW(Win(wide), GetFileExInfoStandard, &data)) return false;
    // The parts come out in UTC and are not turned into local time, so the dates compared do not
    // shift with the machine's time zone.
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &st)) return false;
    date.year = st.wYear, date.month = st.wMonth, date.day = st.wDay;
    date.hour = st.wHour, date.minute = st.wMinute, date.second = st.wSecond;
    return true;
  }

  bool FileVersionText(const String& path, String& text) override {
    String wide;
    if (!Wide(path, wide)) return false;
    const VersionLibrary& version = VersionEntries();
    if (!version.infoSize || !version.info || !version.query) return false;
    DWORD ignored = 0;
    DWORD size = version.infoSize(Win(wide), &ignored);
    if (size == 0) return false;
    String block;
    block.SetLength(int32_t(size));
    if (!version.info(Win(wide), 0, size, block.Data())) return false;
    // The languages the block lists first; then the usual US English tables.
    WORD* pairs = nullptr;
    UINT bytes = 0;
    wchar_t query[64];
    if (version.query(block.Data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs), &bytes)) {
      for (UINT i = 0; pairs && i + 1 < bytes / sizeof(WORD); i += 2) {
        wsprintfW(query, L"\\StringFileInfo\\%04x%04x\\FileVersion", pairs[i], pairs[i + 1]);
        if (QueryVersionString(block.Data(), query, text)) return true;
      }
    }
    return QueryVersionString(block.Data(), L"\\StringFileInfo\\040904b0\\FileVersion", text) ||
           QueryVersionString(block.Data(), L"\\StringFileInfo\\040904e4\\FileVersion", text);
  }

  String LongPath(const String& path) override { return ::LongPath(path.Text()); }

  bool MakeFolder(const String& path, String& reason) override {
    if (MakeDirectory(path.Text())) return true;
    // The error has to be fetched at once, because the attribute query below can overwrite it.
    DWORD error = GetLastError();
    String wide;
    DWORD attributes = Wide(path, wide) ? GetFileAttributesW(Win(wide)) : INVALID_FILE_ATTRIBUTES;
    // A plain file standing where the folder should go gets its own reason, which says more than
    // the system's error text.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      reason = kFolderIsFileReason;
    } else {
      reason = SystemErrorText(error);
    }
    return false;
  }

  String FontsFolder() override { return FolderPath(FolderKind::kFonts); }
  String SystemFolder() override { return FolderPath(FolderKind::kSystem); }

  WriteResult Write(SetupState& state, const String& path, const FileRecord& record, bool existedBefore) override {
    // A long write shows its own file's name while it lasts.
    if (record.size >= kLongWrite) ShowPendingProgress();
    return WriteInstalledFile(state, path.Text(), record.data, record.size, record.date,
                              CurrentInstallLog().failureSummary, record.attributes, existedBefore);
  }

  void ShowProgress(SetupState& state, const String& text) override { SetProgressTextSoon(state, text); }
  void AddFont(const String& name) override {
    String wide;
    if (Wide(name, wide)) AddFontResourceW(Win(wide));
  }
};

}  // namespace

FileRulesSystem& SystemFileRules() {
  static WindowsFileRules rules;
  return rules;
}
