/*
 * Supplies registry key paths in 8-bit and UTF-16 form. None names a root, so the caller chooses
 * it, and both forms of a path must be changed together.
 */
#include "platform/system_keys.h"

const char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const wchar16 kSharedDllsKeyW[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar16 kUninstallKeyW[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The returned text is a literal: it stays valid and is not freed.
const char* FontsKey(const OsSnapshot& os) {
  return OsIsNt(os) ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                    : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}

const wchar16* FontsKeyW(const OsSnapshot& os) {
  return OsIsNt(os) ? u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                    : u"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}
