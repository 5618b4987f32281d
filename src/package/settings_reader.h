// Reads the unpacked settings block into a PackageSettings, field by field
// in the block's order. The head (what a background window needs) comes
// first, so that the window can be shown before the rest is read and checked.
// A block that ends early reads zeros and fails a later rule.
#pragma once
#include "core/string.h"
#include "package/package_reader.h"
#include "package/package_settings.h"

class SettingsReader {
 public:
  // `block` must outlive the reader.
  explicit SettingsReader(const String& block);

  // The fields up to the progress position.
  void ReadHead(PackageSettings& settings);
  // Checks the block against the header's settings word, then reads the
  // remaining fields and the language table. Returns 0 or the code of the
  // first broken rule.
  int ReadRest(PackageSettings& settings, uint32_t settingsWord);

 private:
  const String& block_;
  PackageReader r_;
};

// Head and rest in one go.
int ReadSettings(const String& block, uint32_t settingsWord, PackageSettings& settings);
