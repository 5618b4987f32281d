// Registration that follows one installed file at once: installer packages,
// control-panel applets and image binding; and the removal of the recorded
// installer packages at uninstallation.
#include <windows.h>

#include <imagehlp.h>
#include <msi.h>

#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/registration.h"
#include "engine/registration_win32.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "platform/guarded_call.h"
#include "platform/ole_win32.h"
#include "platform/os_version.h"
#include "platform/system_library_win32.h"
#include "uninstall/uninstall_data.h"

namespace {

const wchar_t* W(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// A library that did not load and an entry it does not have both end as null, so callers need a
// single test.
template <typename T>
T Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

const char kAppletsKey[] = "\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";

// ---- The Windows Installer, loaded on first use.

typedef INSTALLUILEVEL(WINAPI* SetInternalUi)(INSTALLUILEVEL, HWND*);
typedef UINT(WINAPI* InstallProduct)(LPCWSTR, LPCWSTR);

// Packs the arguments and the result for CallGuarded, which passes on one pointer. The text
// pointers are borrowed from RunInstaller, whose strings must live until the call returns.
struct MsiCall {
  InstallProduct install;
  const wchar_t* path;
  const wchar_t* commandLine;
  UINT result;
};

void CallInstallProduct(void* context) {
  MsiCall& call = *static_cast<MsiCall*>(context);
  call.result = call.install(call.path, call.commandLine);
}

// The installer's result; 120 when there is no Windows Installer, 1064 when
// it raised an exception.
uint32_t RunInstaller(SetupState& st, const String& path, uint32_t uiLevel, const wchar16* commandLine) {
  static HMODULE msi = LoadSystemLibrary(L"msi.dll");
  static SetInternalUi setUi = Entry<SetInternalUi>(msi, "MsiSetInternalUI");
  static InstallProduct install = Entry<InstallProduct>(msi, "MsiInstallProductW");
  if (!install) return ERROR_CALL_NOT_IMPLEMENTED;
  // The Windows Installer runs in this process, with COM calls of its own.
  OleReady();
  HWND owner = static_cast<HWND>(st.progressWindow ? st.progressWindow : st.backgroundWindow);
  if (setUi) setUi(INSTALLUILEVEL(uiLevel), &owner);
  String pathW = WidePath(path);
  MsiCall call = {install, W(pathW), reinterpret_cast<const wchar_t*>(commandLine), 0};
  if (!CallGuarded(CallInstallProduct, &call)) return ERROR_EXCEPTION_IN_SERVICE;
  return call.result;
}

}  // namespace

// REBOOT=R keeps the Windows Installer from restarting the machine while this installation is
// still at work.
void InstallMsiPackage(SetupState& st, const FileRecord& record, const String& path) {
  Sleep(0);
  String line("Installing MSI package \"");
  line.Append(path);
  line.Append("\"...");
  uint32_t result = RunInstaller(st, path, record.uiLevel, u"REBOOT=R");
  if (result == 0) {
    line.Append(kLogOk);
    // Only a package that was installed and is flagged for it leaves a record, so the
    // uninstallation does not try to remove one that never arrived.
    if (record.flags & kFileFlagRecordMsi) {
      String entry("\"");
      entry.Append(path);
      // The entry has the form "C:\a.msi",3 with the interface level last; RemoveInstallerPackages
      // splits it at the comma and reuses that level.
      entry.AppendFormat("\",%u", record.uiLevel);
      st.msiRecords.Append(entry);
    }
  } else {
    line.AppendFormat("FAILED code %u: %s\r\n", result, SystemErrorText(result).Text());
    AddFailure(line);
  }
  LogText(line);
}

// Tries every well-formed line even after failures. At the end msiLines holds exactly the lines
// whose removal failed, in their old order.
void RemoveInstallerPackages(SetupState& st, Vector<String>& msiLines) {
  Vector<String> failed;
  for (int32_t i = 0; i < msiLines.Count(); ++i) {
    Vector<String> fields = SplitCommaFields(msiLines[i]);
    // A line without exactly two fields is neither run nor kept for the rewritten record.
    if (fields.Count() != 2) continue;
    const char* level = fields[1].Text();
    uint32_t result = RunInstaller(st, fields[0], uint32_t(ParseInt(level)), u"REBOOT=R REMOVE=ALL");
    if (result == 0) continue;
    AddFailureFormat("Failed to uninstall %s, code %u: %s\r\n", NameOfFile(fields[0]).Text(), result,
                     SystemErrorText(result).Text());
    failed.Append(msiLines[i]);
  }
  // Replaced only after the loop, which still reads the old lines; an empty result means that
  // nothing remains to be done.
  msiLines = static_cast<Vector<String>&&>(failed);
}

void RegisterControlPanelApplet(SetupState& st, const FileRecord& record, const String& path) {
  Sleep(0);
  // The description is UTF-8 text; the file name an 8-bit path.
  String name = record.description, nameW;
  if (name.IsEmpty()) {
    name = NameOfFile(path);
    nameW = WidePath(name);
  } else {
    ToWide(name.Text(), name.Length(), nameW, kCodePageUtf8);
  }
  // Logged and recorded as a path text: in the code page when it holds the
  // name, else `|` and UTF-8.
  const String shown = PathFromWide(nameW.TextW(), nameW.LengthW());
  LogFormat("Registering control panel applet \"%s\"...", shown.Text());
  String pathW = WidePath(path);
  RegistryKey key;
  LONG error = ERROR_SUCCESS;
  if (!key.OpenPath(kAppletsKey, false))
    error = LONG(key.Error());
  else
    error = RegSetValueExW(static_cast<HKEY>(key.Handle()), W(nameW), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(pathW.TextW()), DWORD(pathW.Length() + 2));
  if (error) {
    LogFormat("FAILED!\r\n%s\r\n\r\n", SystemErrorText(uint32_t(error)).Text());
    return;
  }
  LogOk();
  // So the uninstallation deletes the very value it names.
  String record8(kAppletsKey);
  record8.AppendChar('\\');
  record8.Append(shown);
  st.registryRecords.Append(record8);
}

void BindExecutable(SetupState&, const String& path) {
  typedef BOOL(WINAPI * Bind)(DWORD, PCSTR, PCSTR, PCSTR, PIMAGEHLP_STATUS_ROUTINE);
  static Bind bind = Entry<Bind>(LoadSystemLibrary(L"imagehlp.dll"), "BindImageEx");
  String pathW = WidePath(path);
  // The binding library takes 8-bit names only: a path beyond the code
  // page goes by its short form.
  String name = path;
  // A leading '|' marks a path that the code page cannot express; it is replaced by the short name
  // in ANSI form. Other paths go to the library as they are.
  if (path.At(0) == '|') FromWide(ShortPathW(pathW.TextW()).TextW(), kToEnd, name, kCodePageAnsi);
  WIN32_FILE_ATTRIBUTE_DATA before;
  // Read before the binding, which changes the last write time. If the query fails, the date is
  // not restored.
  bool dated = GetFileAttributesExW(W(pathW), GetFileExInfoStandard, &before);
  // Set beforehand so that a missing library or entry is logged with a fitting text and not with
  // some older error.
  SetLastError(ERROR_PROC_NOT_FOUND);
  bool bound = bind && bind(OsIs9x(CurrentOs()) ? BIND_NO_BOUND_IMPORTS : 0, name.Text(), nullptr, nullptr, nullptr);
  // Saved before the file is opened again below, which may replace it.
  DWORD error = GetLastError();
  // Binding rewrites the file; its date stays the package's.
  if (dated) {
    // Asks only for the right to write attributes and shares everything, so that other open
    // handles are less likely to stand in the way.
    HANDLE h = CreateFileW(W(pathW), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      SetFileTime(h, nullptr, nullptr, &before.ftLastWriteTime);
      CloseHandle(h);
    }
  }
  LogFormat("Binding %s : %s", path.Text(), bound ? kLogOk : kLogFailed);
  if (!bound) LogFormat("%s\r\n", SystemErrorText(error).Text());
}
