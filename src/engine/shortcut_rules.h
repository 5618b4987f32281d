// The text rules of shortcuts and of the documents written beside them:
// portable, so that the host tests can hold them to their cases. The shell
// link itself is written by shortcuts_link_win32.cpp.
#pragma once
#include "core/string.h"

// How a link is made: for all users, and the window it opens.
enum : uint32_t { kLinkAllUsers = 0x1, kLinkMinimized = 0x2, kLinkMaximized = 0x4 };

// The working directory as the link stores it (UTF-16): trimmed, without a
// trailing backslash, but a bare drive keeps (or gets) its root backslash.
String LinkWorkingDirectoryW(const String& directoryW);
// ".LNK" appended unless the path already holds ".lnk" (ignoring case).
void AddLinkExtensionW(String& pathW);

// Trimmed, then one pair of enclosing double quotes removed.
void TrimAndUnquote(String& text);
// Arguments of the form ~"target" rest: the quoted text (a doubled quote
// stands for one) becomes the target and the rest stays as the arguments.
// False, and nothing changed, for any other arguments.
bool TakeTargetFromArguments(String& arguments, String& target);

// The name of a shortcut without one: the message with the target's file
// name in place of its %s.
String DefaultShortcutNameW(const String& messageW, const String& targetW);

// "readme.txt" for the only text, "readme1.txt" and on when there are more:
// `only` is the first non-empty text that is also the last of the list.
String DocumentFileName(const char* stem, int32_t number, bool only);

// The 14-byte file header that turns a stored device-independent bitmap into
// a .bmp file; empty when the bitmap is too short to hold its own header.
String BitmapFileHeader(const String& bitmap);

// ---- Windows ----

struct LinkTexts {
  String targetW;
  String argumentsW;
  String workingDirW;
  String iconW;  // empty: the target's own icon
};
// Writes the shell link at `linkW` (".LNK" appended as above, the caller sees
// the final path), creating its folder. True when the link was saved.
bool WriteShellLink(String& linkW, const LinkTexts& texts, uint32_t flags);
