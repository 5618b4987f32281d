// Component registration after the last file, and its undoing at
// uninstallation: shared-file reference counts, COM servers, type libraries
// and drivers. Every step writes its outcome to the log; none stops the run.
#include "engine/registration_win32.h"

#include <oleauto.h>
#include <setupapi.h>

#include "common/package_format.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/installation_sequence.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/registration.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "engine/shared_files.h"
#include "platform/guarded_call.h"
#include "platform/ole_win32.h"
#include "platform/shell_folders.h"
#include "platform/system_library_win32.h"
#include "platform/system_keys.h"

namespace {

const wchar_t* W(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

template <typename T>
T Entry(HMODULE module, const char* name) {
  // Null for a null module as well, so a failed LoadSystemLibrary can be passed straight in.
  return module ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// ---- Shared-file reference counts: one REG_DWORD per path, named by it.

// False when the value is missing. A value that is not a 32-bit number
// counts as 0.
bool ReadCount(HKEY key, const String& nameW, int32_t& count) {
  // A value longer than 4 bytes ends in ERROR_MORE_DATA: it exists, so the result is true, but its
  // count is 0. A short value of another type also gives true and 0.
  DWORD value = 0, size = sizeof value, type = 0;
  LONG result = RegQueryValueExW(key, W(nameW), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  count = result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? int32_t(value) : 0;
  return result == ERROR_SUCCESS || result == ERROR_MORE_DATA;
}

// Creates the value when it is missing, which is how a path enters the table on its first count.
LONG WriteCount(HKEY key, const String& nameW, uint32_t count) {
  return RegSetValueExW(key, W(nameW), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
}

// ---- COM servers: their own entry point, or the system's registration
// program for a 64-bit product, whose servers the 32-bit engine cannot load.

struct ServerCall {
  const wchar_t* path;
  const char* entry;
  // Stays null when the library loaded but has no such entry; RunServer then writes the text that
  // names the entry.
  const char* outcome;
};

void CallServer(void* context) {
  ServerCall& call = *static_cast<ServerCall*>(context);
  // A server's own code may make COM calls of its own.
  OleReady();
  HMODULE module = LoadProductLibrary(call.path);
  if (!module) {
    call.outcome = "LoadLibrary() Failed\r\n";
    return;
  }
  typedef HRESULT(STDAPICALLTYPE * Register)();
  if (Register run = Entry<Register>(module, call.entry)) {
    run();
    call.outcome = kLogOk;
  }
  FreeLibrary(module);
}

// The outcome's log text; false when the server crashed.
bool RunServer(SetupState& st, const String& path, bool unregister, String& outcome) {
  String pathW = WidePath(path);
  // A separate process does the work here, so this branch never reports a crash: any failure shows
  // only as a code in the outcome.
  if (st.Bitness == 1) {
    String command;
    command.AppendW(unregister ? u"regsvr32.exe /s /u \"" : u"regsvr32.exe /s \"");
    command.Append(pathW);
    command.AppendW(u"\"");
    uint32_t code = RunSystemProgram(u"regsvr32.exe", command);
    if (code == 0)
      outcome = kLogOk;
    else
      outcome.AppendFormat("FAILED, code %d\r\n", int(code));
    return true;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // Borrows the text of pathW, which therefore has to outlive the guarded call.
  ServerCall call = {W(pathW), entry, nullptr};
  if (!CallGuarded(CallServer, &call)) return false;
  if (call.outcome) {
    outcome = call.outcome;
  } else {
    outcome.AppendFormat("GetProcAddress(\"%s\") Failed\r\n", entry);
  }
  return true;
}

// ---- Type libraries.

struct LibraryCall {
  // Goes through CallGuarded like ServerCall; the path is borrowed from RunTypeLibrary.
  const wchar_t* path;
  bool unregister;
  HRESULT result;
};

void CallLibrary(void* context) {
  LibraryCall& call = *static_cast<LibraryCall*>(context);
  ITypeLib* library = nullptr;
  call.result = OleReady().loadTypeLibEx(call.path, REGKIND_NONE, &library);
  if (FAILED(call.result)) return;
  if (!call.unregister) {
    call.result = OleReady().registerTypeLib(library, const_cast<wchar_t*>(call.path), nullptr);
  } else {
    TLIBATTR* a = nullptr;
    call.result = library->GetLibAttr(&a);
    if (SUCCEEDED(call.result)) {
      call.result = OleReady().unRegisterTypeLib(a->guid, a->wMajorVerNum, a->wMinorVerNum, a->lcid, a->syskind);
      library->ReleaseTLibAttr(a);
    }
  }
  library->Release();
}

// The result of the calls; false when the library's code crashed.
bool RunTypeLibrary(const String& path, bool unregister, HRESULT& result) {
  String pathW = WidePath(path);
  // The result starts as S_OK and may still be that after a crash, so callers must look at the
  // returned bool first.
  LibraryCall call = {W(pathW), unregister, S_OK};
  bool done = CallGuarded(CallLibrary, &call);
  result = call.result;
  return done;
}

void RegisterComServers(SetupState& st) {
  for (int32_t i = 0; i < st.comServers.Count(); ++i) {
    const String& path = st.comServers[i];
    LogFormat("Registering COM File \"%s\"...", path.Text());
    String outcome;
    if (RunServer(st, path, false, outcome)) {
      LogText(outcome);
    } else {
      LogText("CRASHED!\r\n");
      // A crash also enters the failure summary, while an ordinary failure is only logged. The
      // loop goes on with the next server either way.
      AddFailureFormat("Crashed while registering COM file %s\r\n", NameOfFile(path).Text());
    }
  }
}

void RegisterTypeLibraries(SetupState& st) {
  for (int32_t i = 0; i < st.typeLibraries.Count(); ++i) {
    const String& path = st.typeLibraries[i];
    LogFormat("Registering Type Library \"%s\"...", path.Text());
    HRESULT result;
    // The result is read only when this call returns true; the crash branch leaves it alone.
    if (!RunTypeLibrary(path, false, result)) {
      LogText("CRASHED!\r\n");
      AddFailureFormat("Crashed while registering TLB file %s\r\n", NameOfFile(path).Text());
    } else if (SUCCEEDED(result)) {
      LogOk();
    } else {
      LogFormat("FAILED\r\n%s\r\n", SystemErrorText(uint32_t(result)).Text());
    }
  }
}

// ---- Drivers, from their INF files.

typedef BOOL(WINAPI* CopyOemInf)(PCWSTR, PCWSTR, DWORD, DWORD, PWSTR, DWORD, PDWORD, PWSTR*);

struct DriverCall {
  CopyOemInf copy;
  const wchar_t* path;
  // Receives the path under which the system stored the INF; InstallDrivers needs it for the
  // uninstall record.
  wchar_t destination[MAX_PATH];
  BOOL done;
  DWORD error;
};

void CallCopyOemInf(void* context) {
  DriverCall& call = *static_cast<DriverCall*>(context);
  // Emptied first, so that a successful call which fills in no path can be told from one that
  // does.
  call.destination[0] = 0;
  call.done = call.copy(call.path, nullptr, SPOST_PATH, 0, call.destination, MAX_PATH, nullptr, nullptr);
  // Read inside the guarded call, before anything on the way back can change it.
  call.error = GetLastError();
}

// Replaces the driver list by the final INF locations, the uninstall
// data's records: a driver the system did not take leaves nothing to remove.
void InstallDrivers(SetupState& st) {
  Vector<String> infs;
  // Stays null when the library or its entry is missing, which keeps the loop below from running.
  CopyOemInf copy = nullptr;
  HMODULE setupapi = LoadSystemLibrary(L"setupapi.dll");
  if (!setupapi) {
    LogText("Cannot install INF files...unable to open Setupapi.dll\r\n");
  } else if (!(copy = Entry<CopyOemInf>(setupapi, "SetupCopyOEMInfW"))) {
    LogText("Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n");
  } else {
    LogText("\r\n");
  }
  for (int32_t i = 0; copy && i < st.drivers.Count(); ++i) {
    const String& path = st.drivers[i];
    Sleep(0);
    LogFormat("Installing driver \"%s\"...", path.Text());
    String pathW = WidePath(path);
    DriverCall call;
    call.copy = copy;
    call.path = W(pathW);
    if (!CallGuarded(CallCopyOemInf, &call)) {
      LogText("CRASHED!\r\n");
    } else if (!call.done) {
      LogFormat("FAILED!  %s\r\n", SystemErrorText(call.error).Text());
    } else if (!call.destination[0]) {
      LogText("OK, but resulting filepath is unknown\r\n");
    } else {
      String destination = PathFromWide(reinterpret_cast<const wchar16*>(call.destination));
      LogFormat("OK\r\nFinal driver location: %s\r\n", destination.Text());
      // Only a driver with a known final location is recorded; one that crashed, failed or gave no
      // path is left out.
      infs.Append(destination);
    }
  }
  // Happens on every path: without the system's library the list becomes empty, so the
  // uninstallation finds no drivers to remove.
  st.drivers = static_cast<Vector<String>&&>(infs);
}

}  // namespace

// Returns the program's exit code, or 0x80000000 when it could not be started and 0x80000001 when
// its code could not be read. It blocks until the program ends.
uint32_t RunSystemProgram(const wchar16* program, const String& commandW) {
  String command = commandW;  // CreateProcessW may write into it
  String directory = SystemDirectoryW();
  // The full path in the system directory is passed as the application, so no search path decides
  // which program runs.
  String application = JoinPathW(directory.TextW(), program);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(W(application), reinterpret_cast<wchar_t*>(command.DataW()), nullptr, nullptr, FALSE, 0,
                      nullptr, W(directory), &startup, &process))
    return 0x80000000u;
  // Only the process handle is needed. The wait that follows wakes every 75 ms to pump messages,
  // so that the windows stay alive while the program runs.
  CloseHandle(process.hThread);
  while (WaitForSingleObject(process.hProcess, 75) == WAIT_TIMEOUT) PumpMessages();
  DWORD code = 0x80000001u;
  if (!GetExitCodeProcess(process.hProcess, &code)) code = 0x80000001u;
  CloseHandle(process.hProcess);
  return code;
}

void UpdateSharedFileCounts(SetupState& st) {
  String list = st.earlierSharedFiles;
  RegistryKey key;
  // A new machine has no counts yet, and no key for them: it is made here.
  if (!key.Open(kRootLocalMachine, kSharedDllsKey, true)) {
    AddFailure("Registry error: unable to increment shared file reference counts.\r\n\r\n");
  } else {
    HKEY h = static_cast<HKEY>(key.Handle());
    for (int32_t i = 0; i < st.sharedFileList.Count(); ++i) {
      const String& entry = st.sharedFileList[i];
      // Listed whatever the increment's outcome: the uninstallation then
      // treats the file like the others it counted.
      if (!AddSharedFile(list, entry)) continue;
      String path;
      SplitSharedMarker(entry, path);
      String nameW = WidePath(path);
      int32_t count = 0;
      ReadCount(h, nameW, count);
      if (LONG error = WriteCount(h, nameW, uint32_t(count) + 1))
        LogFormat("Failed to increment reference count of shared file \"%s\" : %s\r\n", path.Text(),
                  SystemErrorText(uint32_t(error)).Text());
    }
  }
  st.sharedFileList = SplitSharedFiles(list);
}

void RegisterComponents(SetupState& st) {
  RegisterComServers(st);
  RegisterTypeLibraries(st);
  // Tested here because InstallDrivers loads the system library and writes to the log even for an
  // empty list.
  if (!st.drivers.IsEmpty()) InstallDrivers(st);
}

// For each file the count is settled first, then the component is unregistered, and the file is
// deleted last. A failure with one file does not keep the others from their turn.
void ReleaseSharedFiles(SetupState& st, const String& sharedFiles) {
  if (sharedFiles.IsEmpty()) return;
  RegistryKey key;
  if (!key.Open(kRootLocalMachine, kSharedDllsKey, false)) {
    AddFailure("REGISTRY ERROR:  Unable to adjust shared file reference counts.\r\n\r\n");
    return;
  }
  HKEY h = static_cast<HKEY>(key.Handle());
  Vector<String> entries = SplitSharedFiles(sharedFiles);
  for (int32_t i = 0; i < entries.Count(); ++i) {
    String path;
    // The marker tells what the file is: one to keep, a COM server, a type library or a plain
    // file. The path comes back without it.
    char marker = SplitSharedMarker(entries[i], path);
    String pathW = WidePath(path);
    int32_t count = 0;
    // A file the table does not know belongs to nobody we could ask.
    if (!ReadCount(h, pathW, count)) continue;
    // Others still hold the file: a count of 3 becomes 2 and the file stays registered and in
    // place.
    if (count > 1) {
      WriteCount(h, pathW, uint32_t(count - 1));
      continue;
    }
    // This product was the last holder, so the value goes instead of being written as 0. A count
    // that was already 0 skips this and still goes on to the steps below.
    if (count == 1) RegDeleteValueW(h, W(pathW));
    // Comes after the count was settled, so a kept file no longer counts this product as a holder.
    if (marker == kSharedMarkerKeep) continue;
    String outcome;
    HRESULT result;
    // Has to precede the deletion, since the server's own code, or its file handed to regsvr32,
    // does the unregistering.
    if (marker == kSharedMarkerComServer) RunServer(st, path, true, outcome);
    // The type library's identity is read from the file, so this too needs the file in place.
    if (marker == kSharedMarkerTypeLibrary) RunTypeLibrary(path, true, result);
    // A file that has already gone needs no question and no deletion.
    if (GetFileAttributesW(W(pathW)) == INVALID_FILE_ATTRIBUTES) continue;
    // The user is asked only outside the automatic mode and only when the product's flag wants it;
    // otherwise the file is deleted without a question. Any answer but yes keeps it.
    if (!st.automaticMode && HasFlag(st.ProductFlags, kFlagAskSharedRemoval) &&
        !AskYesNo(st, MessageWith(st, kMsgSharedFileQuestion, MessageArg::Text(pathW)),
                  MessageCopy(st, kMsgSharedFileCaption)))
      continue;
    DeleteFilePathW(pathW.TextW());
  }
}

void RemoveDrivers(const Vector<String>& infLines) {
  if (infLines.IsEmpty()) return;
  typedef BOOL(WINAPI * UninstallOemInf)(PCWSTR, DWORD, PVOID);
  // Without the library or the entry the function returns quietly and the INF files stay.
  UninstallOemInf remove = Entry<UninstallOemInf>(LoadSystemLibrary(L"setupapi.dll"), "SetupUninstallOEMInfW");
  if (!remove) return;
  for (int32_t i = 0; i < infLines.Count(); ++i) {
    String line = infLines[i];
    // Lines that are blank after trimming are skipped, as they name no file.
    line.Trim();
    if (line.IsEmpty()) continue;
    String pathW = WidePath(line);
    // A read-only INF could resist its deletion, so the attribute is cleared while the full path
    // is at hand.
    ChangeFileAttributesW(pathW.TextW(), 0, FILE_ATTRIBUTE_READONLY);
    // The system expects the bare name of an INF in its own directory, so the recorded path is cut
    // down to that. SUOI_FORCEDELETE removes it even while a device still uses it.
    remove(W(FileNamePartW(pathW.TextW())), SUOI_FORCEDELETE, nullptr);
  }
}
