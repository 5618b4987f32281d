// Registry locations under HKEY_LOCAL_MACHINE that several steps share.
#pragma once
#include "core/types.h"
#include "platform/os_version.h"

// The installed-fonts table: the NT family keeps it apart from the 9x one.
const char* FontsKey(const OsSnapshot& os = CurrentOs());
const wchar16* FontsKeyW(const OsSnapshot& os = CurrentOs());

extern const char kSharedDllsKey[];  // shared-file reference counts
extern const wchar16 kSharedDllsKeyW[];
extern const char kUninstallKey[];  // installed programs
extern const wchar16 kUninstallKeyW[];
