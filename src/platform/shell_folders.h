// The folders of the machine and the user. Each is resolved by a chain: the
// shell's answer, then the value the shell keeps in the registry, then a
// default built from the Windows directory or a fixed path. A step that gives
// nothing passes on; no lookup fails. Nothing is cached: every call asks again.
#pragma once
#include "core/string.h"
#include "core/vector.h"
#include "platform/folder_source.h"

enum class FolderKind : uint8_t {
  kDesktop,
  kCommonDesktop,
  kPersonal,
  kCommonDocuments,
  kFavorites,
  kCommonFavorites,
  kFonts,
  kStartMenu,
  kCommonStartMenu,
  kPrograms,
  kCommonPrograms,
  kStartup,
  kCommonStartup,
  kAppData,
  kCommonAppData,
  kProgramFiles,
  kCommonFiles,
  kSystem,   // the shell's 32-bit system folder, then the system directory
  kProfile,
  kDevicePath,  // the first directory of the driver search path
  kMedia,
  kWebRoot,
  kWebRootParent,
};

// Every folder of Windows and of the users that the system can name (UTF-16,
// as the sources give them): each FolderKind, the shell's other folders of
// the current user and of all users (music, pictures, videos, local
// application data, send-to, templates and the rest, the Windows and
// system folders), the Windows directory and its SysWOW64, the profile's
// folders the shell names without a CSIDL (Downloads, Saved Games), and
// each program and system folder also in the 64-bit view (an entry may be
// empty or repeated). What the uninstallation must never take as a tree.
Vector<String> KnownFoldersW(FolderSource& source = SystemFolderSource());

// The UTF-16 form, without a trailing backslash unless it is a drive root.
String FolderPathW(FolderKind folder, FolderSource& source = SystemFolderSource());
// The 8-bit form of the UTF-16 answer (see FolderTextFromWide). For kSystem
// it is SystemDirectory() instead: the 8-bit system folder never asks the
// shell.
String FolderPath(FolderKind folder, FolderSource& source = SystemFolderSource());

// The Windows directory as the system gives it.
String WindowsDirectoryW(FolderSource& source = SystemFolderSource());
String WindowsDirectory(FolderSource& source = SystemFolderSource());
// The system directory; WinDir + System32 (NT) or System (9x) if the system
// gives none.
String SystemDirectoryW(FolderSource& source = SystemFolderSource());
String SystemDirectory(FolderSource& source = SystemFolderSource());
// The temporary directory ("c:\temp" if the system gives none), without its
// trailing backslash unless it is a drive root.
String TempDirectoryW(FolderSource& source = SystemFolderSource());
String TempDirectory(FolderSource& source = SystemFolderSource());
// The upper-case letter of the boot drive; 'C' when the registry does not say.
char BootDrive(FolderSource& source = SystemFolderSource());

// UTF-16 text of 7-bit characters only is copied unchanged; any other text
// becomes "|" and its UTF-8 form.
String FolderTextFromWide(const String& wide);

// The 64-bit view of a program folder for a 64-bit product, derived
// textually (the engine is 32-bit and sees the 32-bit folders): Program Files
// loses a trailing " (x86)", Common Files and Common AppData their first
// " (x86)". Case matters. Both forms work on either text (the marker is ASCII).
void DropX86Ending(String& folder);
void DropX86EndingW(String& folder);
void DropFirstX86(String& folder);
void DropFirstX86W(String& folder);

// Building blocks of the chains (UTF-16).
// Drops a trailing backslash, cuts after the last backslash before any ';'
// (or after a drive colon when there is no backslash), drops a trailing
// backslash again.
void DropLastComponentW(String& path);
// The two joined by exactly one backslash; an empty side gives the other.
String JoinFolderW(const String& folder, const wchar16* name);
