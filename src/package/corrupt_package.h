// The one report of a damaged package: message 13 of the package, or the
// built-in English text, formatted with the code.
#pragma once
#include "core/string.h"

struct SetupState;

// The text the report shows (message 13 when it holds a text, else the
// built-in one). Only the first %d of a package's message is filled; any
// other conversion in it is shown as it stands.
String CorruptPackageText(SetupState& state, int code);

// Shows the report as a fatal error and ends the process with exit code 1.
[[noreturn]] void ReportCorruptPackage(SetupState& state, int code);
