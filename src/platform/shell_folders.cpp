// The folder chains over a FolderSource.
#include "platform/shell_folders.h"

namespace {

const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// A registry value loses a trailing backslash, but a drive root keeps it.
void DropRegistryBackslashW(String& s) {
  // Three characters is the length of "c:\", which therefore stays whole, while "c:\temp\" becomes
  // "c:\temp".
  if (s.LengthW() > 3 && s.AtW(s.LengthW() - 1) == '\\') s.SetLengthW(s.LengthW() - 1);
}

void DropRegistryBackslash(String& s) {
  if (s.Length() > 3 && s.At(s.Length() - 1) == '\\') s.SetLength(s.Length() - 1);
}

// Has no minimum length, so "c:\" shrinks to "c:". JoinFolderW depends on that, because it adds
// the separator itself.
void DropTrailingBackslashW(String& s) {
  if (s.LengthW() > 0 && s.AtW(s.LengthW() - 1) == '\\') s.SetLengthW(s.LengthW() - 1);
}

String Join(const String& folder, const char* name) {
  if (!name || !*name) return folder;
  if (folder.IsEmpty()) return String(name);
  String out = folder;
  if (out.At(out.Length() - 1) == '\\') out.SetLength(out.Length() - 1);
  out.AppendChar('\\');
  out.Append(name[0] == '\\' ? name + 1 : name);
  return out;
}

String ShellFolders(FolderSource& source, bool common, const char* value) {
  // The all-users values are read from the machine root and the personal ones from the current
  // user's; the key path is the same in both.
  RegistryRoot root = common ? RegistryRoot::kLocalMachine : RegistryRoot::kCurrentUser;
  String s = source.RegistryText(root, kShellFoldersKey, value);
  DropRegistryBackslashW(s);
  return s;
}

String CurrentVersion(FolderSource& source, const char* value) {
  String s = source.RegistryText(RegistryRoot::kLocalMachine, kCurrentVersionKey, value);
  DropRegistryBackslashW(s);
  return s;
}

// The shell's answer, else the Shell Folders value.
String ShellThenRegistry(FolderSource& source, int csidl, bool common, const char* value) {
  // The shell's answer is passed on as it came; only the registry value has its trailing backslash
  // dropped.
  String s = source.ShellFolder(csidl);
  if (s.IsEmpty()) s = ShellFolders(source, common, value);
  return s;
}

String UnderWindows(FolderSource& source, const wchar16* name) {
  return JoinFolderW(source.WindowsDirectory(), name);
}

// Older systems keep no all-users start menu value, but the all-users
// Startup folder lies inside it: Start Menu\Programs\Startup.
String FromCommonStartup(FolderSource& source, int levels) {
  // With "c:\W\Start Menu\Programs\Startup", one level gives "c:\W\Start Menu\Programs" and two
  // give "c:\W\Start Menu". A missing value stays empty, so the caller moves on to its next
  // fallback.
  String s = ShellFolders(source, true, "Common Startup");
  for (int i = 0; i < levels && !s.IsEmpty(); i++) DropLastComponentW(s);
  return s;
}

String DevicePath(FolderSource& source) {
  String s = CurrentVersion(source, "DevicePath");
  // The value may list several directories. Cutting at the first semicolon comes before the
  // expansion, so only the first directory is searched for the variable.
  int32_t semicolon = s.FindW(u";");
  if (semicolon >= 0) s.SetLengthW(semicolon);
  const wchar16 kRoot[] = u"%SystemRoot%";
  // Only the first %SystemRoot% is replaced, in any letter case; other variables stay as text.
  // With "c:\W" as its expansion, "%systemroot%\inf;d:\drv" ends as "c:\W\inf". An empty expansion
  // leaves the variable in place.
  int32_t at = s.FindW(kRoot, 0, kFindIgnoreCase);
  if (at >= 0) {
    String root = source.ExpandEnvironment(String::FromW(kRoot));
    if (!root.IsEmpty()) s.ReplaceRangeW(at, LengthOfW(kRoot), root.TextW(), root.LengthW());
  }
  DropRegistryBackslashW(s);
  return s.IsEmpty() ? UnderWindows(source, u"INF") : s;
}

String WebRoot(FolderSource& source) {
  // This value is read as 8-bit text, so it has to be widened from the ANSI code page before its
  // variables can be expanded and the UTF-16 helpers used.
  String value = source.RegistryTextA(RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\INetStp", "PathWWWRoot");
  String s;
  if (ToWide(value.Text(), value.Length(), s, kCodePageAnsi) && !s.IsEmpty()) s = source.ExpandEnvironment(s);
  DropRegistryBackslashW(s);
  return s.IsEmpty() ? String::FromW(u"c:\\Inetpub\\wwwroot") : s;
}

// Being a function, it receives a fallback that is already computed: the source is asked for the
// second answer even when the first one is used. Where the code below tests IsEmpty() with an if
// or ?: instead, the fallback is looked up only when needed.
String Or(String s, const String& fallback) { return s.IsEmpty() ? fallback : s; }

}  // namespace

void DropLastComponentW(String& path) {
  DropTrailingBackslashW(path);
  const wchar16* t = path.TextW();
  int32_t n = path.LengthW();
  // In a list the search stops at the first semicolon, but the cut removes everything behind the
  // separator. "c:\a\b;d:\c" has its separator at index 4, is cut to "c:\a\" and ends as "c:\a".
  int32_t limit = path.FindW(u";");
  if (limit < 0) limit = n;
  int32_t separator = -1;
  for (int32_t i = limit - 1; i >= 0 && separator < 0; i--)
    if (t[i] == '\\') separator = i;
  // Reached without a result only when there is no backslash: "c:temp" then becomes "c:".
  for (int32_t i = 0; i < limit && separator < 0; i++)
    if (t[i] == ':') separator = i;
  // A separator in last place has nothing behind it to cut. With no separator at all, as in
  // "temp", the text stays as it is.
  if (separator >= 0 && separator < n - 1) path.SetLengthW(separator + 1);
  DropTrailingBackslashW(path);
}

String JoinFolderW(const String& folder, const wchar16* name) {
  if (!name || !*name) return folder;
  if (folder.IsEmpty()) return String::FromW(name);
  String out = folder;
  // Dropping one backslash here and skipping one at the start of the name keeps the joint single:
  // "c:\" with "\x" gives "c:\x".
  DropTrailingBackslashW(out);
  out.AppendCharW('\\');
  out.AppendW(name[0] == '\\' ? name + 1 : name);
  return out;
}

// Many kinds fall back on another kind by recursion: all-users folders on the personal ones,
// Startup on Programs, Programs on Start Menu, and both AppData kinds on Common Files, which falls
// back on Program Files. The recursion ends because these links form no circle; a new fallback
// must keep it so.
String FolderPathW(FolderKind folder, FolderSource& source) {
  switch (folder) {
    case FolderKind::kDesktop:
      return Or(ShellThenRegistry(source, 16, false, "Desktop"), UnderWindows(source, u"Desktop"));
    case FolderKind::kCommonDesktop:
      return Or(ShellThenRegistry(source, 25, true, "Common Desktop"), FolderPathW(FolderKind::kDesktop, source));
    case FolderKind::kPersonal:
      return Or(ShellThenRegistry(source, 5, false, "Personal"), String::FromW(u"c:\\My Documents"));
    case FolderKind::kCommonDocuments:
      return Or(ShellThenRegistry(source, 46, true, "Common Documents"), FolderPathW(FolderKind::kPersonal, source));
    case FolderKind::kFavorites:
      return Or(ShellThenRegistry(source, 6, false, "Favorites"), UnderWindows(source, u"Favorites"));
    case FolderKind::kCommonFavorites:
      return Or(ShellThenRegistry(source, 31, true, "Common Favorites"), FolderPathW(FolderKind::kFavorites, source));
    case FolderKind::kFonts:
      return Or(ShellThenRegistry(source, 20, false, "Fonts"), UnderWindows(source, u"Fonts"));
    case FolderKind::kStartMenu:
      return Or(ShellThenRegistry(source, 11, false, "Start Menu"), UnderWindows(source, u"Start Menu"));
    case FolderKind::kCommonStartMenu: {
      String s = ShellThenRegistry(source, 22, true, "Common Start Menu");
      // The folder derived from the all-users Startup value is tried before the personal Start
      // Menu, so an all-users answer wins where one can be had.
      if (s.IsEmpty()) s = FromCommonStartup(source, 2);
      return Or(s, FolderPathW(FolderKind::kStartMenu, source));
    }
    case FolderKind::kPrograms: {
      String s = ShellThenRegistry(source, 2, false, "Programs");
      return s.IsEmpty() ? JoinFolderW(FolderPathW(FolderKind::kStartMenu, source), u"Programs") : s;
    }
    case FolderKind::kCommonPrograms: {
      String s = ShellThenRegistry(source, 23, true, "Common Programs");
      if (s.IsEmpty()) s = FromCommonStartup(source, 1);
      return Or(s, FolderPathW(FolderKind::kPrograms, source));
    }
    case FolderKind::kStartup: {
      String s = ShellThenRegistry(source, 7, false, "Startup");
      // When neither the shell nor the registry answers for any of the three folders, the
      // recursion builds Start Menu, Programs and StartUp below the Windows directory, such as
      // "c:\W\Start Menu\Programs\StartUp".
      return s.IsEmpty() ? JoinFolderW(FolderPathW(FolderKind::kPrograms, source), u"StartUp") : s;
    }
    case FolderKind::kCommonStartup:
      return Or(ShellThenRegistry(source, 24, true, "Common Startup"), FolderPathW(FolderKind::kStartup, source));
    case FolderKind::kAppData:
      return Or(ShellThenRegistry(source, 26, false, "AppData"), FolderPathW(FolderKind::kCommonFiles, source));
    case FolderKind::kCommonAppData:
      return Or(ShellThenRegistry(source, 35, true, "Common AppData"), FolderPathW(FolderKind::kCommonFiles, source));
    case FolderKind::kProgramFiles: {
      // Program Files and Common Files have their registry values in the CurrentVersion key of the
      // machine root, not in Shell Folders, hence the separate lookup.
      String s = source.ShellFolder(38);
      if (s.IsEmpty()) s = CurrentVersion(source, "ProgramFilesDir");
      return Or(s, String::FromW(u"c:\\Program Files"));
    }
    case FolderKind::kCommonFiles: {
      String s = source.ShellFolder(43);
      if (s.IsEmpty()) s = CurrentVersion(source, "CommonFilesDir");
      return s.IsEmpty() ? JoinFolderW(FolderPathW(FolderKind::kProgramFiles, source), u"Common Files") : s;
    }
    case FolderKind::kSystem:
      return Or(source.ShellFolder(41), SystemDirectoryW(source));
    case FolderKind::kProfile: {
      String s = source.ShellFolder(40);
      if (!s.IsEmpty()) return s;
      String user = source.UserName();
      // An empty user name makes the join return the Profiles folder itself.
      return JoinFolderW(UnderWindows(source, u"Profiles"), user.TextW());
    }
    case FolderKind::kDevicePath:
      return DevicePath(source);
    case FolderKind::kMedia:
      return Or(CurrentVersion(source, "MediaPath"), UnderWindows(source, u"Media"));
    case FolderKind::kWebRoot:
      return WebRoot(source);
    case FolderKind::kWebRootParent: {
      String s = WebRoot(source);
      // The default root "c:\Inetpub\wwwroot" gives "c:\Inetpub".
      DropLastComponentW(s);
      return s;
    }
  }
  // Each kind returns inside the switch, so only a value outside the enumeration gets this empty
  // text.
  return String();
}

String FolderPath(FolderKind folder, FolderSource& source) {
  if (folder == FolderKind::kSystem) return SystemDirectory(source);
  return FolderTextFromWide(FolderPathW(folder, source));
}

String WindowsDirectoryW(FolderSource& source) { return source.WindowsDirectory(); }
String WindowsDirectory(FolderSource& source) { return source.WindowsDirectoryA(); }

String SystemDirectoryW(FolderSource& source) {
  String s = source.SystemDirectory();
  if (!s.IsEmpty()) return s;
  return JoinFolderW(source.WindowsDirectory(), source.IsNt() ? u"System32" : u"System");
}

String SystemDirectory(FolderSource& source) {
  String s = source.SystemDirectoryA();
  if (!s.IsEmpty()) return s;
  return Join(source.WindowsDirectoryA(), source.IsNt() ? "System32" : "System");
}

String TempDirectoryW(FolderSource& source) {
  String s = source.TempPath();
  if (s.IsEmpty()) s = String::FromW(u"c:\\temp");
  DropRegistryBackslashW(s);
  return s;
}

String TempDirectory(FolderSource& source) {
  String s = source.TempPathA();
  if (s.IsEmpty()) s = "c:\\temp";
  DropRegistryBackslash(s);
  return s;
}

char BootDrive(FolderSource& source) {
  String s = source.RegistryText(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Setup",
                                 "BootDir");
  wchar16 letter = s.AtW(0);
  // Only a letter followed by a colon counts: "d:\" gives 'D', while "1:\" and a path without a
  // drive give 'C'.
  if (s.AtW(1) != ':') return 'C';
  if (letter >= 'a' && letter <= 'z') return char(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return char(letter);
  return 'C';
}

String FolderTextFromWide(const String& wide) {
  const wchar16* t = wide.TextW();
  int32_t n = wide.LengthW();
  bool plain = true;
  // One character of 0x80 or above sends the whole text through UTF-8, since the mark covers all
  // of it and the two forms cannot be mixed.
  for (int32_t i = 0; i < n && plain; i++) plain = t[i] < 0x80;
  String out;
  if (n == 0) return out;
  if (plain) {
    char* p = out.AppendSpace(n);
    for (int32_t i = 0; i < n; i++) p[i] = char(t[i]);
    return out;
  }
  String utf8;
  FromWide(t, n, utf8, kCodePageUtf8);
  // The bar tells readers that UTF-8 follows, the same mark ResolveRelativePath understands.
  // Without it the bytes would pass for text in the ANSI code page.
  out.AppendChar('|');
  out.Append(utf8);
  return out;
}

void DropX86Ending(String& folder) {
  // Six is the length of " (x86)" with its space: "c:\Program Files (x86)" becomes "c:\Program
  // Files".
  if (folder.EndsWith(" (x86)")) folder.SetLength(folder.Length() - 6);
}

void DropX86EndingW(String& folder) {
  if (folder.EndsWithW(u" (x86)")) folder.SetLengthW(folder.LengthW() - 6);
}

void DropFirstX86(String& folder) {
  // Here the marker may stand inside the path: "c:\Program Files (x86)\Common Files" becomes
  // "c:\Program Files\Common Files". A later marker is kept.
  int32_t at = folder.Find(" (x86)");
  if (at >= 0) folder.Erase(at, 6);
}

void DropFirstX86W(String& folder) {
  int32_t at = folder.FindW(u" (x86)");
  if (at >= 0) folder.EraseW(at, 6);
}
