// The registry as the installer and the uninstaller use it: keys opened or
// created (with their parents) from a root or a prefixed path, values read
// with defaults and written by type through the 8-bit interface, deletions
// with result codes, and the all-profiles form that applies a path under
// every loaded user hive.
#pragma once
#include "core/string.h"
#include "engine/registry_lines.h"

// Query and set values, create and enumerate subkeys, read the security.
enum : uint32_t { kRegistryAccess = 0x2000F, kRegistryWow64Key = 0x100 };
enum : uint32_t { kRegistryTypeText = 1, kRegistryTypeExpandText = 2, kRegistryTypeBinary = 3,
                  kRegistryTypeNumber = 4, kRegistryTypeQuadNumber = 11 };

// The results of a deletion.
enum RegistryDeletion : int { kRegistryDeleted = 1, kRegistryMissing = 2, kRegistryFailed = 3, kRegistryNotEmpty = 4 };

class RegistryKey {
 public:
  RegistryKey() {}
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // A failure of any operation below also shows a "Registry Error" box.
  void ShowErrors(bool show) { showErrors_ = show; }

  // Opens (create false) or opens or creates, with all missing parents, the
  // key `subkey` of a root. Any key open before is closed first.
  bool Open(RegistryRootId root, const char* subkey, bool create, uint32_t access = kRegistryAccess);
  // The same from a path with root prefix; an unknown prefix fails with
  // ERROR_BAD_PATHNAME.
  bool OpenPath(const char* prefixedPath, bool create, uint32_t access = kRegistryAccess);
  // A subkey of an open key, with the parent's access.
  bool OpenSubkey(const RegistryKey& parent, const char* name, bool create);
  void Close();

  bool IsOpen() const { return key_ != nullptr; }
  bool WasCreated() const { return created_; }
  // The system's error number of the last failure; 0 after a success.
  uint32_t Error() const { return error_; }
  // "HKEY_LOCAL_MACHINE\path\", for messages.
  const String& Path() const { return path_; }
  void* Handle() const { return key_; }  // HKEY

  // A text value (REG_SZ or REG_EXPAND_SZ); `fallback` when it is missing or
  // of another type.
  String ReadText(const char* name, const char* fallback = "");
  // A 32-bit number, or the decimal number a text value holds; `fallback`
  // when missing.
  int32_t ReadNumber(const char* name, int32_t fallback);
  // With `deleteWhenEmpty`, an empty text or a zero number deletes the value
  // instead (a missing value is then no failure).
  bool WriteText(const char* name, const String& text, bool deleteWhenEmpty = false,
                 uint32_t type = kRegistryTypeText);
  bool WriteNumber(const char* name, uint32_t value, bool deleteWhenEmpty = false);
  bool WriteBytes(const char* name, uint32_t type, const void* bytes, int32_t size);
  // Data text as a registry line gives it, prepared by type (RegistryValueBytes).
  bool WriteTyped(const char* name, uint32_t type, const String& data);

  bool HasValue(const char* name);
  RegistryDeletion DeleteValue(const char* name);
  // Without `onlyWhenEmpty` the subkey's own subkeys go first, depth first;
  // with it, a subkey that holds subkeys or values stays (kRegistryNotEmpty).
  // A name with an empty part fails (ERROR_BAD_PATHNAME): it would stand for
  // this key itself.
  RegistryDeletion DeleteSubkey(const char* name, bool onlyWhenEmpty);
  bool HasSubkeysOrValues();

 private:
  bool Fail(uint32_t error);
  // Opens `name` below `base` (an HKEY) with this key's access.
  bool OpenIn(void* base, const char* name, bool create);
  bool Done(long result);

  void* key_ = nullptr;
  uint32_t access_ = kRegistryAccess;
  uint32_t error_ = 0;
  bool created_ = false;
  bool showErrors_ = false;
  String path_;
};

// The all-profiles form: `subkey` under HKEY_USERS\<profile> for each profile
// listed in the machine's profile list whose hive is loaded (profile keys are
// never created). False when any profile failed.
bool CreateKeyAllProfiles(const char* subkey, uint32_t access = kRegistryAccess);
bool WriteValueAllProfiles(const char* subkey, const char* name, uint32_t type, const String& data,
                           uint32_t access = kRegistryAccess);

// Deletes `name` below `parent` in each loaded profile (a parent that is
// missing there is skipped). False when a deletion failed.
bool DeleteSubkeyAllProfiles(const char* parent, const char* name, bool onlyWhenEmpty,
                             uint32_t access = kRegistryAccess);
// Deletes the value `name` of `subkey` in each loaded profile that has the
// key (it is not created). False when a deletion failed.
bool DeleteValueAllProfiles(const char* subkey, const char* name, uint32_t access = kRegistryAccess);

// The key under HKEY_USERS of each profile that is loaded ("S-1-5-..."), in
// the order the profile list gives them.
Vector<String> LoadedProfiles(uint32_t access = kRegistryAccess);
