// The package's firewall lines ("target;name;protocols;keep", one exception
// each): applied at installation, undone from the uninstall record. The
// firewall is a parameter so that tests can stand in for it.
#pragma once
#include "core/string.h"
#include "core/vector.h"

class Firewall;
struct SetupState;

// Logs each line's outcome and appends the lines to undo later to
// state.firewallRecords. kCorruptFirewallEntry when a line does not have
// exactly four fields (the lines before it are applied), else 0.
int AddFirewallExceptions(SetupState& state, Firewall& firewall);
// Removes the exceptions of the record's lines; lines of another shape are
// passed over.
void RemoveFirewallExceptions(SetupState& state, const Vector<String>& lines, Firewall& firewall);
