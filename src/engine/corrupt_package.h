// The one report of a damaged package: the package's corrupt-package
// message, or the built-in English text, filled with the code.
#pragma once
#include "core/string.h"

struct SetupState;

// The text the report shows (the package's message when it holds a text,
// else the built-in one), filled by FillMessage with the code as its one
// number: the first %d takes it, any other conversion is shown as it stands.
String CorruptPackageText(SetupState& state, int code);

// Shows the report as a fatal error and ends the process with
// kExitCorruptPackage.
[[noreturn]] void ReportCorruptPackage(SetupState& state, int code);
