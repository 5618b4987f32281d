// Reads a TOML project file into a Project. Every mistake that the engine
// would later refuse as a corrupt package or that Windows would refuse as a
// name, and every input that is missing, is a sentence naming the file, the
// line and the field; all of them come at once, in file order, as
// ProjectErrors. Settings without effect become the project's warnings.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The keys the loader accepts, table by table: unknown keys are refused with
// the nearest known one, `psbuild names` lists them and docs/project-file.md
// documents each (a test holds the two together).
struct ProjectKey {
  const char* name;
  const char* type;  // what is written: "text", "list of names", "file", ...
};
struct ProjectTableKeys {
  const char* table;  // "" for the top level, "product", "files", "wizard.layouts", ...
  bool array;         // written [[table]]
  std::vector<ProjectKey> keys;
};
const std::vector<ProjectTableKeys>& ProjectKeys();

// The candidate closest to `word` by edit distance, or "" when none is close
// enough to be a likely typo.
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates);
std::string NearestKey(const ProjectTableKeys& table, const std::string& key);
