// The FileVersion of a Windows file's version resource, in the form the
// engine compares with: commas become dots, blanks are dropped.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "bytes.h"

std::optional<std::string> ReadPeFileVersion(const std::filesystem::path& file);
std::optional<std::string> PeFileVersion(const Bytes& file);
