// Test helper: registry keys as the tests make and compare them.
#pragma once
#include <windows.h>

#include <string>

// Creates `key` (with its parents) and sets the text value `name` (null: the
// default value); a failure fails the test.
void SetRegistryText(HKEY root, const std::string& key, const char* name, const std::string& text, REGSAM view = 0);

// Every key and value below `key`, the key itself included, one line each in
// the order the registry lists them; "" when the key is missing. Two trees
// that print the same hold the same keys, names, types and bytes.
std::string RegistryTree(HKEY root, const std::string& key);
