// The host has no recycle bin; nothing there is ever sent to one.
#include "engine/reboot_ops.h"

bool RecycleFileW(const wchar16*) { return false; }
