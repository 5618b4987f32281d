#include "engine/registry_layer.h"

#include <windows.h>

#include "core/file_system.h"
#include "core/path.h"

namespace {

const char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

HKEY RootKey(RegistryRootId root) {
  // Indexed by RegistryRootId, so the order must stay that of the enum. kRootNone is -1 and would
  // read before the array; Open turns it away before calling here.
  static const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT,
                               HKEY_USERS,         HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
  return roots[root];
}

HKEY H(void* key) { return static_cast<HKEY>(key); }

// The system's names for subkeys and values are at most 255 and 16,383
// characters; the buffers take the 8-bit form of either.
enum : DWORD { kNameBuffer = 16384 * 2 };

// The plain deletion may look in the 32-bit view of a 64-bit system; the
// call that names the view is missing before XP x64, where no such view is.
LONG DeleteKeyInView(HKEY parent, const char* name, REGSAM view) {
  typedef LONG(WINAPI * DeleteKeyEx)(HKEY, LPCSTR, REGSAM, DWORD);
  // Looked up once and kept for later calls; null where the system lacks the function, and then
  // the plain deletion below serves.
  static DeleteKeyEx deleteEx = reinterpret_cast<DeleteKeyEx>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (view && deleteEx) return deleteEx(parent, name, view, 0);
  return RegDeleteKeyA(parent, name);
}

}  // namespace

// Returns false in every case, so that a caller can record the error and leave in one statement.
bool RegistryKey::Fail(uint32_t error) {
  error_ = error;
  if (showErrors_) MessageBoxA(nullptr, SystemErrorText(error).Text(), "Registry Error", MB_OK | MB_ICONERROR);
  return false;
}

bool RegistryKey::Done(long result) {
  if (result != ERROR_SUCCESS) return Fail(uint32_t(result));
  error_ = 0;
  return true;
}

// The path, access and last error stay, so a message can still name the key after it is closed.
// Closing twice does no harm, as the handle is cleared.
void RegistryKey::Close() {
  if (key_) RegCloseKey(H(key_));
  key_ = nullptr;
  created_ = false;
}

bool RegistryKey::Open(RegistryRootId root, const char* subkey, bool create, uint32_t access) {
  Close();
  if (root == kRootNone) return Fail(ERROR_BAD_PATHNAME);
  access_ = access;
  path_ = RegistryRootName(root);
  path_.Append(subkey);
  if (*subkey) path_.AppendChar('\\');
  return OpenIn(RootKey(root), subkey, create);
}

bool RegistryKey::OpenPath(const char* prefixedPath, bool create, uint32_t access) {
  const char* rest = prefixedPath;
  // "\HKCU\Software\x" gives kRootCurrentUser and leaves `rest` at "Software\x". An unknown prefix
  // gives kRootNone, which Open turns into the error.
  RegistryRootId root = MatchRegistryRoot(prefixedPath, rest);
  return Open(root, rest, create, access);
}

bool RegistryKey::OpenSubkey(const RegistryKey& parent, const char* name, bool create) {
  Close();
  access_ = parent.access_;
  path_ = parent.path_;
  path_.Append(name);
  path_.AppendChar('\\');
  if (!parent.key_) return Fail(ERROR_INVALID_HANDLE);
  return OpenIn(parent.key_, name, create);
}

bool RegistryKey::OpenIn(void* base, const char* name, bool create) {
  HKEY key = nullptr;
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  LONG result = create ? RegCreateKeyExA(H(base), name, 0, nullptr, REG_OPTION_NON_VOLATILE, access_, nullptr, &key,
                                         &disposition)
                       : RegOpenKeyExA(H(base), name, 0, access_, &key);
  if (!Done(result)) return false;
  key_ = key;
  created_ = disposition == REG_CREATED_NEW_KEY;
  return true;
}

String RegistryKey::ReadText(const char* name, const char* fallback) {
  DWORD type = 0, size = 0;
  // The first query asks only for type and size. Anything but text gives the fallback without
  // passing through Fail, so no box appears. Expandable text is returned with its variables
  // unexpanded.
  if (!key_ || RegQueryValueExA(H(key_), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return String(fallback);
  String text;
  text.SetLength(int32_t(size) + 1);
  // `size` still holds the first query's count and so limits this read; a value that grew in
  // between fails here and gives the fallback.
  if (RegQueryValueExA(H(key_), name, nullptr, &type, reinterpret_cast<BYTE*>(text.Data()), &size) != ERROR_SUCCESS)
    return String(fallback);
  // Data written without its terminator, or with several, reads the same.
  int32_t n = 0;
  while (n < int32_t(size) && text.At(n)) ++n;
  // Four bytes "ab" and two zeros, for example, stop the count at 2.
  text.SetLength(n);
  return text;
}

int32_t RegistryKey::ReadNumber(const char* name, int32_t fallback) {
  DWORD type = 0, size = 0;
  if (!key_ || RegQueryValueExA(H(key_), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return fallback;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    String text = ReadText(name);
    const char* cursor = text.Text();
    int32_t value = ParseInt(cursor, kParseSkipWhiteBefore);
    // A cursor that has not moved means the text held no number, which is different from a text
    // holding 0.
    return cursor == text.Text() ? fallback : value;
  }
  DWORD value = 0;
  // The first query left the stored length here; it must now state the room in `value`.
  size = sizeof value;
  if (type != REG_DWORD || RegQueryValueExA(H(key_), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                               ERROR_SUCCESS)
    return fallback;
  // Numbers above 0x7FFFFFFF come back negative: 0xFFFFFFFF reads as -1.
  return int32_t(value);
}

bool RegistryKey::WriteBytes(const char* name, uint32_t type, const void* bytes, int32_t size) {
  if (!key_) return Fail(ERROR_INVALID_HANDLE);
  return Done(RegSetValueExA(H(key_), name, 0, type, static_cast<const BYTE*>(bytes), DWORD(size)));
}

bool RegistryKey::WriteText(const char* name, const String& text, bool deleteWhenEmpty, uint32_t type) {
  if (deleteWhenEmpty && text.IsEmpty()) return DeleteValue(name) != kRegistryFailed;
  return WriteTyped(name, type, text);
}

bool RegistryKey::WriteNumber(const char* name, uint32_t value, bool deleteWhenEmpty) {
  if (deleteWhenEmpty && value == 0) return DeleteValue(name) != kRegistryFailed;
  return WriteBytes(name, REG_DWORD, &value, 4);
}

bool RegistryKey::WriteTyped(const char* name, uint32_t type, const String& data) {
  // A text that carries a name the code page cannot spell (a folder after
  // variable expansion, say) comes in the bar form: it goes in as UTF-16,
  // so that the value holds the name rather than its UTF-8 bytes.
  if ((type == kRegistryTypeText || type == kRegistryTypeExpandText) && data.At(0) == '|') {
    if (!key_) return Fail(ERROR_INVALID_HANDLE);
    // The wide call needs the value's name in UTF-16 as well, so both are converted.
    String text = WidePath(data), nameW = WidePath(name);
    return Done(RegSetValueExW(H(key_), reinterpret_cast<const wchar_t*>(nameW.TextW()), 0, type,
                               reinterpret_cast<const BYTE*>(text.TextW()), DWORD(text.Length())));
  }
  // With type 4, "258" becomes the bytes 02 01 00 00; with type 3, "0a ff" becomes 0A FF. The
  // bytes may contain zeros, so the length goes along explicitly.
  String bytes = RegistryValueBytes(type, data);
  return WriteBytes(name, type, bytes.Text(), bytes.Length());
}

bool RegistryKey::HasValue(const char* name) {
  return key_ && RegQueryValueExA(H(key_), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

RegistryDeletion RegistryKey::DeleteValue(const char* name) {
  // A key that is not open counts as missing, not as failed, and leaves the last error alone.
  if (!key_) return kRegistryMissing;
  LONG result = RegDeleteValueA(H(key_), name);
  if (result == ERROR_SUCCESS) return kRegistryDeleted;
  if (result == ERROR_FILE_NOT_FOUND) return kRegistryMissing;
  Fail(uint32_t(result));
  return kRegistryFailed;
}

// False also when the key is not open or cannot be queried.
bool RegistryKey::HasSubkeysOrValues() {
  DWORD subkeys = 0, values = 0;
  if (!key_ || RegQueryInfoKeyA(H(key_), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return subkeys || values;
}

RegistryDeletion RegistryKey::DeleteSubkey(const char* name, bool onlyWhenEmpty) {
  if (!key_) return kRegistryMissing;
  if (HasEmptyKeyPart(name)) {
    Fail(ERROR_BAD_PATHNAME);
    return kRegistryFailed;
  }
  RegistryKey sub;
  if (!sub.OpenSubkey(*this, name, false))
    return sub.Error() == ERROR_FILE_NOT_FOUND ? kRegistryMissing : (Fail(sub.Error()), kRegistryFailed);
  if (onlyWhenEmpty && sub.HasSubkeysOrValues()) return kRegistryNotEmpty;
  if (!onlyWhenEmpty) {
    // Always the first subkey, as each deletion renumbers the rest; one
    // that will not go ends the walk instead of looping on it.
    String child;
    child.SetLength(kNameBuffer);
    for (;;) {
      DWORD length = kNameBuffer;
      if (RegEnumKeyExA(H(sub.key_), 0, child.Data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      String childName(child.Data(), int32_t(length));
      if (sub.DeleteSubkey(childName.Text(), false) != kRegistryDeleted) break;
    }
  }
  sub.Close();
  LONG result = DeleteKeyInView(H(key_), name, access_ & kRegistryWow64Key);
  if (result == ERROR_SUCCESS) return kRegistryDeleted;
  if (result == ERROR_FILE_NOT_FOUND) return kRegistryMissing;
  Fail(uint32_t(result));
  return kRegistryFailed;
}

Vector<String> LoadedProfiles(uint32_t access) {
  Vector<String> profiles;
  RegistryKey list;
  // The list is only read, so reading rights and the caller's view are enough; if it cannot be
  // opened, the result is empty.
  if (!list.Open(kRootLocalMachine, kProfileListKey, false, KEY_READ | (access & kRegistryWow64Key))) return profiles;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(H(list.Handle()), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    RegistryKey hive;
    // Only opened: a profile whose hive is not loaded is left alone.
    if (hive.Open(kRootUsers, name, false, access)) profiles.Append(String(name, int32_t(length)));
  }
  return profiles;
}

namespace {

typedef bool (*ProfileAct)(RegistryKey& key, const void* context);

// Opens `subkey` in every loaded profile (creating it with `create`, else
// skipping a profile that lacks it) and hands it to `act`; true when every
// profile took it. One loop, not one per caller: the engine pays for code.
bool InEveryProfile(const char* subkey, bool create, uint32_t access, ProfileAct act, const void* context) {
  Vector<String> profiles = LoadedProfiles(access);
  bool all = true;
  for (int32_t i = 0; i < profiles.Count(); ++i) {
    String path = profiles[i];
    path.AppendChar('\\');
    path.Append(subkey);
    RegistryKey key;
    if (key.Open(kRootUsers, path.Text(), create, access))
      all = act(key, context) && all;
    else if (create)
      all = false;
  }
  return all;
}

struct ValueWrite {
  const char* name;
  uint32_t type;
  const String* data;
};

struct SubkeyDeletion {
  const char* name;
  bool onlyWhenEmpty;
};

}  // namespace

bool CreateKeyAllProfiles(const char* subkey, uint32_t access) {
  return InEveryProfile(subkey, true, access, [](RegistryKey&, const void*) { return true; }, nullptr);
}

bool WriteValueAllProfiles(const char* subkey, const char* name, uint32_t type, const String& data, uint32_t access) {
  const ValueWrite write = {name, type, &data};
  return InEveryProfile(subkey, true, access, [](RegistryKey& key, const void* c) {
    const ValueWrite& w = *static_cast<const ValueWrite*>(c);
    return key.WriteTyped(w.name, w.type, *w.data);
  }, &write);
}

bool DeleteSubkeyAllProfiles(const char* parent, const char* name, bool onlyWhenEmpty, uint32_t access) {
  const SubkeyDeletion deletion = {name, onlyWhenEmpty};
  return InEveryProfile(parent, false, access, [](RegistryKey& key, const void* c) {
    const SubkeyDeletion& d = *static_cast<const SubkeyDeletion*>(c);
    return key.DeleteSubkey(d.name, d.onlyWhenEmpty) != kRegistryFailed;
  }, &deletion);
}

bool DeleteValueAllProfiles(const char* subkey, const char* name, uint32_t access) {
  return InEveryProfile(subkey, false, access, [](RegistryKey& key, const void* c) {
    return key.DeleteValue(static_cast<const char*>(c)) != kRegistryFailed;
  }, name);
}
