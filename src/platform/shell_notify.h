// The shell's change notifications. Each is true when the call was made.
#pragma once

// File associations changed (after writing or removing them).
bool NotifyAssociationsChanged();
// The desktop folder changed: the all-users one when installing for all users.
bool NotifyDesktopChanged(bool allUsers);
// Fonts were added or removed: WM_FONTCHANGE to every top-level window.
bool NotifyFontsChanged();
