// The product's entry under the system's Uninstall key: the values an
// installation writes there, in their order, built from the state without
// the registry (portable), and written by WriteUninstallKey (Windows).
#pragma once
#include "core/date_time.h"
#include "core/string.h"
#include "core/vector.h"

struct SetupState;

// The key the package's extra values may name instead of the uninstall key.
enum class UninstallValueRoot { kUninstallKey, kLocalMachine, kCurrentUser, kClassesRoot, kUsers };

struct UninstallKeyValue {
  enum Kind { kText, kExpandText, kNumber, kDelete } kind = kDelete;
  UninstallValueRoot root = UninstallValueRoot::kUninstallKey;
  String keyW;    // below the root; only for another key than the uninstall key
  String nameW;   // UTF-16
  String textW;   // UTF-16, for the two text kinds
  uint32_t number = 0;
  String what;    // the package's name of an extra value, for its failure line
};

// The uninstall command line, quoted, with "/a " before "/u:" when quiet.
String UninstallCommandW(const String& uninstallerPath, const String& keyName, bool quiet);

// Every value in the order of writing: the product's, the package's extra
// values, InstallLocation and InstallDate. A value that is deleted when empty
// comes as kDelete. `productIconPath` is empty unless the product icon was
// written.
Vector<UninstallKeyValue> UninstallKeyValuesOf(SetupState& state, const String& uninstallerPath,
                                               const String& productIconPath, const DateTime& now);

// The copyright colour's text form, "#RRGGBB" with the "#" optional and
// fewer digits right-aligned, as a COLORREF; 0xFFFFFFFF without any digit.
uint32_t ColourOfText(const String& text);

// "1", "1.5": six decimals, then the trailing zeros and the point dropped.
String RealText(double value);

// Opens or creates the key (32-bit view), writes the values, reads
// UninstallString back. False with the system's error text when the key
// could not be opened or the read-back differs (then without a text).
// Failed extra values go to the failure summary on their own.
bool WriteUninstallKey(const String& keyName, const Vector<UninstallKeyValue>& values, String& errorText);

class RegistryKey;
// A text value of the uninstall key read through the UTF-16 interface: as an
// 8-bit path (PathFromWide, `|` and UTF-8 where the ANSI code page cannot
// hold it), or with `asPath` false the UTF-16 text itself. Empty when
// missing.
String ReadPathValue(const RegistryKey& key, const wchar_t* name, bool asPath = true);

// The program a command line starts: the text between its first two double
// quotes, or up to the first blank when it does not begin with one.
String CommandProgramW(const String& commandW);
