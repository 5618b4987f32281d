// The registry text a package carries (keys and values, one per line), and
// the root prefixes of the registry paths it and other records name. Plain
// text work: the registry itself is in registry_layer_win32.cpp.
#pragma once
#include "core/string.h"
#include "core/vector.h"

// The roots a prefixed path may name, in prefix-table order.
enum RegistryRootId : int {
  kRootNone = -1,
  kRootLocalMachine,
  kRootCurrentUser,
  kRootClassesRoot,
  kRootUsers,
  kRootCurrentConfig,
  kRootDynData,
};

// "\HKLM\Software\x" -> kRootLocalMachine and rest "Software\x". The prefix is
// matched without regard to case; the bare prefix ("\HKLM") names the root
// itself. kRootNone when no prefix matches.
RegistryRootId MatchRegistryRoot(const char* path, const char*& rest);
// "HKEY_LOCAL_MACHINE\" and its siblings, for messages; "" for the dynamic data root.
const char* RegistryRootName(RegistryRootId root);
// The all-profiles prefix, matched exactly as written.
extern const char kAllProfilesPrefix[7];  // "\HKAU\"
bool IsAllProfilesPath(const char* path);
// A key path with an empty part (empty itself, or a backslash at the start,
// at the end or beside another): the system reads the empty part as the key
// above, so a deletion by such a name would take the parent.
bool HasEmptyKeyPart(const char* path);

// One logical line: as written (leading blanks skipped), and its fields with
// blanks trimmed, enclosing quotes removed and doubled quotes made single.
struct RegistryLine {
  String text;
  Vector<String> fields;
};
// Reads the next line that is not empty, starting at `position` and moving it
// past the line; false at the end. A line break inside quotes belongs to the
// field; a quote that is never closed runs to the end of the text.
bool NextRegistryLine(const String& text, int32_t& position, RegistryLine& line);

// The value fields of a six-field line.
enum : int {
  kRegistryFieldKey,
  kRegistryFieldName,
  kRegistryFieldType,
  kRegistryFieldData,
  kRegistryFieldInstall,
  kRegistryFieldKeep,
  kRegistryValueFields,
};

// The bytes that a value's data text stands for, by value type: binary from
// hexadecimal pairs (blanks removed; anything else stays text without
// blanks), 32- and 64-bit numbers little-endian, any other type the text
// itself without a terminating zero. Installer variables are the caller's
// business.
String RegistryValueBytes(uint32_t type, const String& data);

// The value that keeps an association's earlier value: the product name and
// " Backup", without backslashes, line breaks and tabs.
String AssociationBackupName(const String& productName);
// The value that marks an association's key as made by the product: the
// uninstaller removes the keys that carry it, and no other.
String AssociationCreatedName(const String& productName);
// "extension~!~fileType~!~verb" and CR LF, as the uninstaller reads it back.
String AssociationRecordLine(const String& extension, const String& fileType, const String& verb);
