// What each corrupt-package code of the engine means, in a sentence for the
// people who run `psbuild verify`: the engine itself shows only the number.
#pragma once

// The sentence for a CorruptCode (common/package_format.h); a neutral one
// for a number the engine does not use.
const char* CorruptCodeMeaning(int code);
