// The system's answers to the folder chains.
#include <windows.h>

#include <cstring>

#include "platform/folder_source.h"
#include "platform/os_version.h"
#include "platform/shell32_win32.h"

namespace {

// wchar16 and Windows' wchar_t are both 16 bits wide, so the casts only change the type. The
// second form gives a writable buffer, whose length must be set beforehand.
const wchar_t* W(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }
wchar_t* W(String& s) { return reinterpret_cast<wchar_t*>(s.DataW()); }

HKEY Key(RegistryRoot root) { return root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Key and value names arrive as 8-bit text, while the wide registry calls need UTF-16.
String Widened(const char* ascii) {
  String s;
  WidenLatin1(ascii, kToEnd, s);
  return s;
}

// Directory queries of the GetWindowsDirectory kind: 260 units, and an
// answer that does not fit counts as none.
template <typename Query>
String Directory(Query query) {
  wchar_t buffer[MAX_PATH] = {};
  UINT n = query(buffer, MAX_PATH);
  // On success the count leaves out the zero, so 259 is the longest answer that fits. When the
  // buffer is too small the call returns the size it needs, say 270, and the buffer must not be
  // read.
  if (n == 0 || n >= MAX_PATH) return String();
  return String::FromW(reinterpret_cast<const wchar16*>(buffer), int32_t(n));
}

// The 8-bit twin of Directory; the 260 are bytes here, so a path in a multi-byte code page may
// hold fewer characters.
template <typename Query>
String DirectoryA(Query query) {
  char buffer[MAX_PATH] = {};
  UINT n = query(buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return String();
  return String(buffer, int32_t(n));
}

// REG_EXPAND_SZ values are passed on with their %NAME% parts untouched; expanding them is left to
// ExpandEnvironment.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

class SystemSource : public FolderSource {
 public:
  String ShellFolder(int csidl) override {
    Shell32::SpecialFolderPathW query = Shell32EntryPoints().specialFolderPathW;
    if (!query) return String();
    wchar_t buffer[MAX_PATH];
    memset(buffer, 0, sizeof(buffer));
    // FALSE asks the shell not to create a missing folder. Since the result is ignored, the zeroed
    // buffer is what turns a failed query into an empty answer.
    query(nullptr, buffer, csidl, FALSE);  // the buffer is the answer, whatever the result says
    buffer[MAX_PATH - 1] = 0;
    return String::FromW(reinterpret_cast<const wchar16*>(buffer));
  }

  String RegistryText(RegistryRoot root, const char* key, const char* value) override {
    String out;
    HKEY h;
    if (RegOpenKeyExW(Key(root), W(Widened(key)), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return out;
    String name = Widened(value);
    DWORD type = 0, size = 0;
    // The first query asks only for type and size. The limit of 16 MB keeps the size well within
    // int32_t before any buffer is made.
    if (RegQueryValueExW(h, W(name), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && IsText(type) && size > 0 &&
        size < 0x1000000) {
      // Rounds an odd byte count up to whole UTF-16 units: 7 becomes 8, and 8 stays 8.
      out.SetLength(int32_t((size + 1) & ~1u));
      DWORD got = DWORD(out.Length());
      // The value may change between the two queries, so the type is tested again; one that has
      // outgrown the buffer fails here and answers empty.
      if (RegQueryValueExW(h, W(name), nullptr, &type, reinterpret_cast<BYTE*>(out.Data()), &got) == ERROR_SUCCESS &&
          IsText(type)) {
        // The stored value need not end in a zero; the String's own zeros follow.
        int32_t units = LengthOfW(out.TextW());
        // The text ends at its first zero or at the bytes really read, whichever comes first.
        // "C:\A" stored with its zero is 10 bytes: 5 units stored, 4 before the zero, so the
        // length is 4.
        int32_t stored = int32_t(got / 2);
        out.SetLengthW(units < stored ? units : stored);
      } else {
        out.SetLength(0);
      }
    }
    RegCloseKey(h);
    return out;
  }

  String RegistryTextA(RegistryRoot root, const char* key, const char* value) override {
    String out;
    HKEY h;
    if (RegOpenKeyExA(Key(root), key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return out;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(h, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && IsText(type) && size > 0 &&
        size < 0x1000000) {
      out.SetLength(int32_t(size));
      DWORD got = size;
      if (RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(out.Data()), &got) == ERROR_SUCCESS &&
          IsText(type) && got <= size) {
        const void* end = memchr(out.Text(), 0, got);  // the text up to its first zero, if it has one
        out.SetLength(end ? int32_t(static_cast<const char*>(end) - out.Text()) : int32_t(got));
      } else {
        out.SetLength(0);
      }
    }
    RegCloseKey(h);
    return out;
  }

  String WindowsDirectory() override { return Directory(GetWindowsDirectoryW); }
  String WindowsDirectoryA() override { return DirectoryA(GetWindowsDirectoryA); }
  String SystemDirectory() override { return Directory(GetSystemDirectoryW); }
  String SystemDirectoryA() override { return DirectoryA(GetSystemDirectoryA); }
  String TempPath() override {
    // GetTempPath takes size and buffer in the opposite order to GetWindowsDirectory; the lambda
    // swaps them to suit Directory. Unlike the other directories, this answer ends in a backslash.
    return Directory([](wchar_t* b, UINT n) { return UINT(GetTempPathW(n, b)); });
  }
  String TempPathA() override {
    return DirectoryA([](char* b, UINT n) { return UINT(GetTempPathA(n, b)); });
  }

  String UserName() override {
    wchar_t buffer[256] = {};
    // Counts units including the zero, so a name of more than 255 units fails and answers empty.
    DWORD n = 256;
    if (!GetUserNameW(buffer, &n)) return String();
    buffer[255] = 0;
    return String::FromW(reinterpret_cast<const wchar16*>(buffer));
  }

  String ExpandEnvironment(const String& text) override {
    const DWORD kUnits = 32000;
    String out;
    out.SetLengthW(int32_t(kUnits));
    DWORD n = ExpandEnvironmentStringsW(W(text), W(out), kUnits);
    // A count above the buffer is the size needed, not an answer; the text is then dropped rather
    // than cut short.
    if (n == 0 || n > kUnits) return String();
    out.SetLengthW(int32_t(n - 1));  // the count includes the terminating zero
    return out;
  }

  bool IsNt() override { return OsIsNt(CurrentOs()); }
};

}  // namespace

FolderSource& SystemFolderSource() {
  static SystemSource source;
  return source;
}
