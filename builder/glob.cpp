/*
 * Expands one source pattern into files. ExpandGlob splits the pattern into components, steps over
 * the leading ones without wildcards and lets Walk descend the folders, one component per level,
 * with MatchComponent testing the names. Walk may find a file more than once and in any order; the
 * sort and the removal of duplicates at the end put that right.
 */
#include "glob.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

bool IsGlobPattern(const std::string& p) { return p.find_first_of("*?") != std::string::npos; }

// Only the latest star needs retrying. For "a*c" and "abcc" the star first takes nothing, then
// "b"; the first "c" matches but leaves a letter over, so the star grows to "bc" and the last "c"
// fits. Bytes are compared exactly, so letter case counts.
bool MatchComponent(const std::string& p, const std::string& n) {
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      // Mismatch after a star: let the star take one more byte and try the rest of the pattern
      // again.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

namespace {

// Both slashes separate, and empty parts are dropped, so "a//b\" gives "a" and "b".
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Matches parts from index i on against the contents of dir; rel is the name collected so far. A
// folder that cannot be listed adds nothing.
void Walk(const fs::path& dir, const std::string& rel, const std::vector<std::string>& parts, size_t i,
          std::vector<GlobMatch>& out) {
  std::error_code ec;
  if (i == parts.size()) return;
  const std::string& part = parts[i];
  bool last = i + 1 == parts.size();
  if (part == "**") {
    // Zero folders, then every folder below; a final "**" takes every file.
    if (!last) Walk(dir, rel, parts, i + 1, out);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().u8string();
      std::string r = rel.empty() ? name : rel + "/" + name;
      if (it->is_directory(ec)) {
        // The index stays at i, so that "**" also covers the folders further down.
        Walk(it->path(), r, parts, i, out);
      } else if (last && it->is_regular_file(ec)) {
        out.push_back({it->path(), r});
      }
    }
    return;
  }
  // A component without wildcards is looked up directly, without listing the folder.
  if (!IsGlobPattern(part)) {
    fs::path next = dir / fs::u8path(part);
    std::string r = rel.empty() ? part : rel + "/" + part;
    if (last) {
      if (fs::is_regular_file(next, ec)) out.push_back({next, r});
    } else if (fs::is_directory(next, ec)) {
      Walk(next, r, parts, i + 1, out);
    }
    return;
  }
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().u8string();
    if (!MatchComponent(part, name)) continue;
    std::string r = rel.empty() ? name : rel + "/" + name;
    if (last) {
      if (it->is_regular_file(ec)) out.push_back({it->path(), r});
    } else if (it->is_directory(ec)) {
      Walk(it->path(), r, parts, i + 1, out);
    }
  }
}

}  // namespace

std::vector<GlobMatch> ExpandGlob(const fs::path& base, const std::string& pattern, std::string* error) {
  std::vector<GlobMatch> out;
  fs::path p = fs::u8path(pattern);
  // An absolute pattern ignores base and starts at its own root.
  fs::path root = p.is_absolute() ? p.root_path() : base;
  std::string rest = p.is_absolute() ? p.relative_path().generic_u8string() : pattern;
  std::vector<std::string> parts = Split(rest);
  if (parts.empty()) {
    *error = "the source is empty";
    return out;
  }
  std::error_code ec;
  if (!IsGlobPattern(pattern)) {
    fs::path full = root / fs::u8path(rest);
    if (fs::is_directory(full, ec)) {
      *error = "\"" + pattern + "\" is a folder; write \"" + pattern + "/**\" to take all files in it";
      return out;
    }
    // A missing file gives an empty list and leaves error untouched, so the caller has to test for
    // both.
    if (fs::is_regular_file(full, ec)) out.push_back({full, parts.back()});
    return out;
  }
  // The folders before the first wildcard are not part of the package names.
  size_t fixed = 0;
  while (fixed < parts.size() && !IsGlobPattern(parts[fixed])) ++fixed;
  fs::path start = root;
  for (size_t i = 0; i < fixed; ++i) start /= fs::u8path(parts[i]);
  std::vector<std::string> tail(parts.begin() + long(fixed), parts.end());
  Walk(start, "", tail, 0, out);
  std::sort(out.begin(), out.end(), [](const GlobMatch& a, const GlobMatch& b) { return a.relative < b.relative; });
  out.erase(std::unique(out.begin(), out.end(), [](const GlobMatch& a, const GlobMatch& b) { return a.relative == b.relative; }),
            out.end());
  return out;
}
