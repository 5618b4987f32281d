// The package's messages: a matrix of texts by message number and language.
#pragma once
#include "core/string.h"
#include "core/vector.h"

struct SetupState;
class PackageReader;

struct LanguageTable {
  bool loaded = false;
  Vector<String> names;
  Vector<Vector<String>> messages;  // messages[m][l]
};

// Reads the stored table (field 74 of the settings block) into
// state.languages and sets state.currentLanguage (the last name that is
// exactly "English", else 0). Line breaks become CR LF. Returns 0 or the
// corrupt-package code (30 languages, 31 messages, 32 when the block ends
// inside the table).
int LoadLanguageTable(PackageReader& reader, SetupState& state);

// Message n in the current language with <product>, <description> and <os>
// replaced (ignoring case) in the stored text itself. An empty text when n
// is out of range or the language has no entry.
const String& Message(SetupState& state, int32_t n);
// The same as a new UTF-16 String (system ANSI code page), placeholders
// replaced with their UTF-16 values.
String MessageCopy(SetupState& state, int32_t n);
// Replaces the three placeholders in an 8-bit / UTF-16 text.
void ReplacePlaceholders(SetupState& state, String& text);
void ReplacePlaceholdersW(SetupState& state, String& text);

void SetLanguage(SetupState& state, int32_t index);
// Sets message n of the first language, growing the table (and making one
// language) as needed; numbers outside 0..9999 are ignored.
void SetMessage(SetupState& state, int32_t n, const String& text);
