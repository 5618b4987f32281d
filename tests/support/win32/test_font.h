// Test helper: the bytes of a tiny TrueType font (one triangle glyph) whose
// family is `family`, so that a test can install a font of its own without
// shipping one.
#pragma once
#include <string>

std::string TinyTrueTypeFont(const std::string& family);

// Whether GDI knows a font family of that name (ASCII).
bool FontFamilyKnown(const std::string& family);
