// The package's 8-bit text forms, made from the project file's UTF-8.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// UTF-8 to code page 1252; nothing when a character has no 1252 form or the
// input is not valid UTF-8.
std::optional<std::string> Utf8ToCp1252(const std::string& utf8);
// Code page 1252 to UTF-8 (for showing package texts).
std::string Cp1252ToUtf8(const std::string& text);
// The engine's 8-bit path form: plain when 7-bit ASCII, else "|" and UTF-8.
std::string PathText(const std::string& utf8);
// Reverse of PathText, to UTF-8.
std::string PathTextToUtf8(const std::string& text);
// UTF-16LE code units to UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf16ToUtf8(const char16_t* p, size_t n);
