// File patterns of the project file: "*" and "?" within one path component,
// "**" for any number of folders. Matches are sorted, so a package does not
// depend on the order in which the file system lists a folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct GlobMatch {
  std::filesystem::path path;  // absolute
  std::string relative;        // from the pattern's fixed leading folders, "/"-separated
};

bool IsGlobPattern(const std::string& pattern);
// A plain name gives its file (relative = its file name) when it exists.
// `error` is set for a pattern that names a folder.
std::vector<GlobMatch> ExpandGlob(const std::filesystem::path& base, const std::string& pattern, std::string* error);
// Whole-text match of one component against "*" and "?".
bool MatchComponent(const std::string& pattern, const std::string& name);
