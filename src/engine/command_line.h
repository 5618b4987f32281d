// The engine's command line: every atom is an option; there are no free
// arguments. Parsing is pure logic over the text, so it is shared by both builds.
#pragma once
#include "core/string.h"

struct SetupState;

const int kMaxCommandLineAtoms = 19;

// Splits the text (program name already removed) into at most 19 atoms.
// Quoted segments keep their quotes; a doubled quote inside stands for one.
// Returns the number of atoms.
int TokenizeCommandLine(const char* text, String (&atoms)[kMaxCommandLineAtoms]);

// Applies the atoms to the state in order. On a usage error returns false and
// sets `usageMessage` to the first line of the usage text; the state may then
// hold the options of the atoms before the bad one. `text` is in `codePage`
// (the ANSI code page or UTF-8); a path option keeps every character of it.
bool ParseCommandLine(const char* text, SetupState& state, String& usageMessage,
                      int32_t codePage = kCodePageAnsi);
// The same for the UTF-16 command line without its program name, so that a
// folder outside the ANSI code page arrives whole.
bool ParseCommandLineW(const wchar16* text, SetupState& state, String& usageMessage);

// The options part of the process's whole command line: the program name
// (quoted or up to the first blank) and the blanks after it skipped, as the
// system does for the 8-bit text it hands the entry point.
const wchar16* SkipProgramName(const wchar16* commandLine);

// The usage text: the message, then the options, with `exeName` (file name of
// the running executable, no folder) in the synopsis.
void BuildUsageText(const char* message, const char* exeName, String& out);
