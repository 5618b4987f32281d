// The package's messages: a matrix of texts by message number and language,
// and the one way a message's conversions are filled.
#pragma once
#include "core/string.h"
#include "core/vector.h"

class PackageReader;

struct LanguageTable {
  bool loaded = false;
  Vector<String> names;
  Vector<Vector<String>> messages;  // messages[m][l]
  int32_t current = 0;              // the language messages are taken from
};

// Reads the stored table (the last item of the settings block) and chooses
// the last language named exactly "English", else the first. Line breaks
// become CR LF. Returns 0 or the corrupt-package code (language count,
// message count, or the end marker when the block ends inside the table).
int LoadLanguageTable(PackageReader& reader, LanguageTable& table);

// The stored text of message n in the current language; null when n is out
// of range or the language has no entry.
String* StoredMessage(LanguageTable& table, int32_t n);

// Sets message n of the first language, growing the table (and making one
// language) as needed; numbers outside what a package may hold are ignored.
void SetMessage(LanguageTable& table, int32_t n, const String& text);

// LF CR becomes CR LF; any other lone LF becomes CR LF; CR LF stays.
String NormaliseLineBreaks(const String& text);

// One argument of a package message: a UTF-16 text (%s), a character (%c) or
// a number (%d, %i, %u).
struct MessageArg {
  enum Kind { kText, kChar, kNumber } kind;
  String textW;
  wchar16 c;
  int64_t number;
  static MessageArg Text(const String& textW) { return {kText, textW, 0, 0}; }
  static MessageArg Char(wchar16 c) { return {kChar, String(), c, 0}; }
  static MessageArg Number(int64_t n) { return {kNumber, String(), 0, n}; }
};

// The UTF-16 message with its conversions filled in order. The format comes
// from the package, so it is never handed to printf: a conversion without an
// argument, or of a kind the argument does not fit, stays as written; flags
// and widths are dropped; %% gives %.
String FillMessage(const String& formatW, const MessageArg* args, int count);
