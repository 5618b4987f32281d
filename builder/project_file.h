// Reads a TOML project file into a Project. Every mistake that the engine
// would later refuse as a corrupt package, and every input that is missing,
// is a BuildError naming the file, the line and the field.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "project.h"

struct LoadOptions {
  // SOURCE_DATE_EPOCH: dates taken from source files are clamped to it.
  std::optional<int64_t> sourceDateEpoch;
};

Project LoadProject(const std::filesystem::path& file, const LoadOptions& options);
// The same, from text (tests); `file` names it in messages, `dir` is the base
// of relative paths.
Project LoadProjectText(const std::string& text, const std::filesystem::path& file,
                        const std::filesystem::path& dir, const LoadOptions& options);

// True for version texts made of decimal numbers separated by dots, with an
// optional trailing letter ("1.2.3", "2.0b").
bool IsVersionText(const std::string& text);
