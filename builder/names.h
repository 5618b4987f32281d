// Readable names for the package's numbers: flag bits, file kinds and the
// small enumerations of the settings. The project file and `inspect` use them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct NamedValue {
  const char* name;
  int value;        // bit number for flag tables, the stored number otherwise
  const char* what; // one line for --help and inspect
};

using NameTable = std::vector<NamedValue>;

const NameTable& ProductFlagNames();   // settings field 1, by bit
const NameTable& ProductFlag2Names();  // header item 3, by bit
const NameTable& FileFlagNames();      // file record flags, single bits
const NameTable& FileKindNames();
const NameTable& OverwriteRuleNames();
const NameTable& AttributeNames();     // file attribute bits (value = mask)
const NameTable& ExcludedSystemNames();  // value = mask
const NameTable& LayoutNames();
const NameTable& RegistryTypeNames();

// Lookup; -1 when absent.
int FindName(const NameTable& table, const std::string& name);
// The name of a value, or "" when it has none.
std::string NameOf(const NameTable& table, int value);
// "a, b, c" of all names, for error sentences.
std::string NameList(const NameTable& table);
// Names of the bits set in a word (unknown bits as "bit N").
std::vector<std::string> BitNames(const NameTable& table, uint64_t word);
// Same for mask tables (value = mask).
std::vector<std::string> MaskNames(const NameTable& table, uint64_t word);
