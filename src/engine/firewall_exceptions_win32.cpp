/*
 * Adds firewall exceptions for ports and programs from the package's text lines and takes them
 * away again at uninstallation. Both directions share the line splitting, the port test and the
 * path expansion, so a recorded line is read the same way each time. Lines are worked through one
 * by one between Connect and Disconnect, and those that succeed and are not marked to be kept go
 * unchanged into state.firewallRecords. The entry points without a Firewall parameter use the
 * system's own firewall, and the one for installing also sees to the search path.
 */
#include "engine/firewall_exceptions.h"

#include <windows.h>

#include "common/package_format.h"
#include "core/path.h"
#include "engine/corrupt_package.h"
#include "engine/install_log.h"
#include "engine/setup_state.h"
#include "engine/system_integration.h"
#include "engine/system_path.h"
#include "engine/variables.h"
#include "platform/firewall.h"
#include "platform/relative_path.h"

namespace {

// These are bits of the third field, so 3 asks for both protocols.
enum : uint32_t { kProtocolTcp = 1, kProtocolUdp = 2 };
// The order is that of the fields in a line; kFields comes out as their number, 4, and sizes the
// arrays.
enum { kTarget, kName, kProtocols, kKeep, kFields };

// The next line from `at`, which moves past its break: CR, LF, CR LF or
// LF CR. False at the end of the text.
bool NextLine(const String& text, int32_t& at, String& line) {
  // A break at the very end yields no further line. An empty line in the middle is returned,
  // though, and SplitFields then refuses it.
  if (at >= text.Length()) return false;
  int32_t start = at;
  while (at < text.Length() && text.At(at) != '\r' && text.At(at) != '\n') ++at;
  line.Assign(text.Data() + start, at - start);
  if (at < text.Length()) {
    char first = text.At(at++);
    char second = text.At(at);
    // Only two different characters make one break: CR LF is passed as a whole, while LF LF leaves
    // an empty line between.
    if ((second == '\r' || second == '\n') && second != first) ++at;
  }
  return true;
}

// False unless the line has exactly four fields.
bool SplitFields(const String& line, String (&fields)[kFields]) {
  int32_t at = 0;
  for (int i = 0; i < kFields; ++i) {
    int32_t end = line.Find(";", at);
    // The first three fields must end in a semicolon and the last must not. "80;Web;1;0" passes,
    // "80;Web;1" fails at the third field and "80;Web;1;0;" at the fourth.
    if ((end < 0) != (i == kFields - 1)) return false;
    if (end < 0) end = line.Length();
    fields[i].Assign(line.Data() + at, end - at);
    at = end + 1;
  }
  return true;
}

// Digits alone mean a port, so "8080" is one and "8080.exe" is a program. An empty target is no
// port either.
bool IsPort(const String& target) {
  for (int32_t i = 0; i < target.Length(); ++i)
    if (target.At(i) < '0' || target.At(i) > '9') return false;
  return !target.IsEmpty();
}

int32_t Number(const String& text) {
  const char* cursor = text.Text();
  return ParseInt(cursor, kParseNoSign);
}

// A program target as the installation placed it.
String ProgramPath(SetupState& state, const String& target) {
  String path = target;
  ExpandVariables(path);
  ResolveRelativePath(path, state.installDir, false);
  return path;
}

int AddPorts(Firewall& firewall, int32_t port, uint32_t protocols, const String& nameW) {
  static const struct {
    uint32_t bit;
    int32_t protocol;
    const char* name;
  } kProtocols[] = {{kProtocolTcp, kFirewallTcp, "TCP"}, {kProtocolUdp, kFirewallUdp, "UDP"}};
  int result = kFirewallOk;
  for (const auto& p : kProtocols) {
    // With neither bit set nothing is added and the result stays kFirewallOk.
    if (!(protocols & p.bit)) continue;
    result = firewall.AddPort(port, p.protocol, nameW.TextW());
    if (result == kFirewallOk) {
      LogFormat("Added firewall exception: %s port %d\r\n", p.name, int(port));
    } else {
      LogFormat("Failed to open firewall port %d, code %d\r\n", int(port), result);
    }
  }
  return result;
}

int AddProgram(SetupState& state, Firewall& firewall, const String& target, const String& nameW) {
  String path = ProgramPath(state, target);
  String pathW = WidePath(path);
  // The program has to be on disk already, so the files must be installed before the exceptions
  // are added. The failure code keeps the line out of the uninstall record.
  if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(pathW.TextW())) == INVALID_FILE_ATTRIBUTES) {
    LogFormat("Failed to add firewall exception for \"%s\": file does not exist\r\n", path.Text());
    return kFirewallAddFailed;
  }
  int result = firewall.AddProgram(pathW.TextW(), nameW.TextW());
  if (result == kFirewallOk) {
    LogTexts("Added firewall exception: ", path, "\r\n");
  } else {
    LogFormat("Failed to add firewall exception for \"%s\", code %d\r\n", path.Text(), result);
  }
  return result;
}

}  // namespace

int AddFirewallExceptions(SetupState& state, Firewall& firewall) {
  if (int code = firewall.Connect()) {
    LogFormat("Failed to connect to the firewall service: code %d\r\n", code);
    // An unreachable firewall is logged but does not make the package corrupt, so the result is 0.
    return 0;
  }
  int corrupt = 0;
  int32_t at = 0;
  String line;
  String fields[kFields];
  while (NextLine(state.firewallEntries, at, line)) {
    if (!SplitFields(line, fields)) {
      corrupt = kCorruptFirewallEntry;
      // Leaves the loop rather than the function, so that the connection is still closed.
      break;
    }
    String nameW = WideText(fields[kName]);
    int result = IsPort(fields[kTarget])
                     ? AddPorts(firewall, Number(fields[kTarget]), uint32_t(Number(fields[kProtocols])), nameW)
                     : AddProgram(state, firewall, fields[kTarget], nameW);
    // The whole line is stored, since removal splits it again. One '1' anywhere in the last field
    // makes the exception outlast the product.
    if (result == kFirewallOk && !fields[kKeep].Contains('1')) state.firewallRecords.Append(line);
  }
  firewall.Disconnect();
  return corrupt;
}

void RemoveFirewallExceptions(SetupState& state, const Vector<String>& lines, Firewall& firewall) {
  // With no lines the firewall is not even contacted; with no connection the removal is silently
  // passed over.
  if (lines.IsEmpty() || firewall.Connect() != kFirewallOk) return;
  String fields[kFields];
  for (int32_t i = 0; i < lines.Count(); ++i) {
    if (!SplitFields(lines[i], fields)) continue;
    if (IsPort(fields[kTarget])) {
      int32_t port = Number(fields[kTarget]);
      uint32_t protocols = uint32_t(Number(fields[kProtocols]));
      if (protocols & kProtocolTcp) firewall.RemovePort(port, kFirewallTcp);
      if (protocols & kProtocolUdp) firewall.RemovePort(port, kFirewallUdp);
    } else {
      firewall.RemoveProgram(WidePath(ProgramPath(state, fields[kTarget])).TextW());
    }
  }
  firewall.Disconnect();
}

void AddFirewallExceptionsAndPath(SetupState& state) {
  if (!state.firewallEntries.IsEmpty()) {
    if (int code = AddFirewallExceptions(state, SystemFirewall())) ReportCorruptPackage(state, code);
  }
  // Depends only on the product flag, so a package without firewall lines gets its path entry too.
  if (HasFlag(state.ProductFlags, kFlagAddToPath)) AddToPath(state.installDirWide);
}

void RemoveFirewallExceptions(SetupState& state, const Vector<String>& lines) {
  RemoveFirewallExceptions(state, lines, SystemFirewall());
}
