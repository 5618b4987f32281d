// The unpacked settings block: fields 1 to 75 in storing order.
#pragma once
#include "bytes.h"
#include "project.h"

Bytes WriteSettings(const Project& project);
// Only the language table (field 74), as it is stored.
void WriteLanguageTable(ByteWriter& w, const std::vector<Language>& languages);
