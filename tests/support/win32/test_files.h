// Test helper: files and texts as the end-to-end tests look at them.
#pragma once
#include <windows.h>

#include <string>

// The whole content of a file; empty when it cannot be read.
std::string LoadBytes(const std::wstring& path);

// Creates or replaces a file with `text`; a failure fails the test.
void PutText(const std::wstring& path, const std::string& text);

// The ANSI form the engine writes into its log.
std::string Ansi(const std::wstring& w);

// The system's text for an error as the log spells it: without the line
// break the system ends it with.
std::string ErrorText(DWORD code);

// Removes a product's entry under the system's Uninstall key (32-bit view),
// so that an installation finds no earlier one: each test starts from a
// machine without it.
void ForgetInstalledProduct(const wchar_t* product);
// A value of the product's uninstall key, e.g. "QuietUninstallString": how the
// system starts its uninstaller. Empty when there is none.
std::wstring UninstallCommand(const wchar_t* product, const wchar_t* value);
