// The path forms only the system knows: short and long names, and the
// command interpreter.
#include <windows.h>

#include "core/path.h"

namespace {

// Asks the system for another form of a path and hands back the input when it can't get one. The
// 8-bit functions widen their path, run the UTF-16 function and narrow the result, so the system
// calls themselves are made in one place. The command interpreter is looked up separately, from
// the environment first and then from the system folders.
typedef DWORD(WINAPI* PathForm)(LPCWSTR, LPWSTR, DWORD);

// Measures, then converts into a buffer of the measured size (at least 260).
String ThroughSystem(PathForm form, const wchar16* path) {
  String out;
  out.AssignW(path);
  if (!form || !path) return out;
  const wchar_t* from = reinterpret_cast<const wchar_t*>(path);
  String buffer;
  DWORD size = MAX_PATH;
  for (int round = 0; round < 2; round++) {
    buffer.SetLengthW(int32_t(size));
    DWORD n = form(from, reinterpret_cast<wchar_t*>(buffer.DataW()), size);
    if (n == 0) return out;
    // On success the count leaves out the terminating zero, so it is below the size; a short
    // buffer gives the needed size instead, which the second round uses.
    if (n < size) {
      buffer.SetLengthW(int32_t(n));
      return buffer;
    }
    size = n + 1;
  }
  return out;
}

// When the system changes nothing, the caller's own spelling is returned, so a leading `|` isn't
// lost by converting there and back.
String Narrow(const char* path, String (*wideForm)(const wchar16*)) {
  String wide;
  if (!PathToWide(path, wide)) return String(path);
  String formed = wideForm(wide.TextW());
  if (formed == wide) return String(path);
  return PathFromWide(formed.TextW());
}

}  // namespace

String ShortPathW(const wchar16* path) { return ThroughSystem(GetShortPathNameW, path); }

String LongPathW(const wchar16* path) {
  // Not present on Windows 95.
  PathForm form = reinterpret_cast<PathForm>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetLongPathNameW")));
  // A null `form` makes ThroughSystem return the path unchanged.
  return ThroughSystem(form, path);
}

String CanonicalPathW(const wchar16* path) {
  wchar_t buffer[MAX_PATH * 4];
  // An empty path gives 0.
  DWORD n = GetFullPathNameW(reinterpret_cast<const wchar_t*>(path), MAX_PATH * 4, buffer, nullptr);
  if (n == 0 || n >= MAX_PATH * 4) return String();
  String full = String::FromW(reinterpret_cast<const wchar16*>(buffer), int32_t(n));
  // A drive root keeps its backslash.
  if (full.LengthW() > 3 && full.AtW(full.LengthW() - 1) == u'\\') full.SetLengthW(full.LengthW() - 1);
  // GetFullPathNameW has taken out `.` and `..`; the long form is known
  // only for a path that exists.
  return LongPathW(full.TextW());
}

String CanonicalPath(const char* path) {
  String wide;
  if (!PathToWide(path, wide)) return String();
  String formed = CanonicalPathW(wide.TextW());
  return formed.IsEmpty() ? formed : PathFromWide(formed.TextW());
}

String ShortPath(const char* path) { return Narrow(path, ShortPathW); }
String LongPath(const char* path) { return Narrow(path, LongPathW); }

String CommandInterpreterW() {
  wchar_t buffer[MAX_PATH + 1];
  String out;
  // The count includes the terminating zero, so 1 means an empty value and more than MAX_PATH + 1
  // means it did not fit.
  DWORD n = ExpandEnvironmentStringsW(L"%comspec%", buffer, MAX_PATH + 1);
  // An unset variable comes back as written.
  if (n > 1 && n <= MAX_PATH + 1 && lstrcmpiW(buffer, L"%comspec%") != 0) {
    out.AssignW(reinterpret_cast<const wchar16*>(buffer));
    return out;
  }
  bool family9x = (GetVersion() & 0x80000000) != 0;
  UINT m = family9x ? GetWindowsDirectoryW(buffer, MAX_PATH + 1) : GetSystemDirectoryW(buffer, MAX_PATH + 1);
  // A failed or truncated call leaves an empty directory to join the name to.
  if (m == 0 || m > MAX_PATH) buffer[0] = 0;
  String dir;
  dir.AssignW(reinterpret_cast<const wchar16*>(buffer));
  return JoinPathW(dir.TextW(), family9x ? u"command.com" : u"cmd.exe");
}
