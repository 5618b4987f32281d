// The package's messages as the engine shows them: in the chosen language,
// with <product>, <description> and <os> replaced (ignoring case).
#pragma once
#include "common/message_numbers.h"
#include "core/string.h"
#include "package/language_table.h"

struct SetupState;

// Message n, its placeholders replaced in the stored text itself. An empty
// text when n is out of range or the language has no entry.
const String& Message(SetupState& state, int32_t n);
// The same as a new UTF-16 String (code page 1252, as the package holds
// it), placeholders replaced with their UTF-16 values.
String MessageCopy(SetupState& state, int32_t n);
// Message n, UTF-16, with its conversions filled (FillMessage).
String MessageWith(SetupState& state, int n, const MessageArg* args, int count);
String MessageWith(SetupState& state, int n, const MessageArg& arg);

// Replaces the three placeholders in an 8-bit / UTF-16 text.
void ReplacePlaceholders(SetupState& state, String& text);
void ReplacePlaceholdersW(SetupState& state, String& text);

void SetLanguage(SetupState& state, int32_t index);
// The language a user of the locale expects first: the first name that
// begins, ignoring case, with the locale's own name of its language
// ("Deutsch"), else with its English name ("German"), else with "English"
// ("English (UK)" too), else the first. Both locale names are UTF-16 and
// cut before any "(".
int32_t PreselectedLanguage(const Vector<String>& names, const String& nativeW, const String& englishW);
// Sets message n of the first language (see the language table's SetMessage).
void SetMessage(SetupState& state, int32_t n, const String& text);
