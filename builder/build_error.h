// A mistake in the project or its inputs, told as one sentence that names the
// file, the line and the field.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& sentence) : std::runtime_error(sentence) {}
};

// "file:line: field: what"
BuildError FieldError(const std::string& file, long line, const std::string& field, const std::string& what);

// Every mistake of a project file, in file order, one sentence a line.
class ProjectErrors : public BuildError {
 public:
  explicit ProjectErrors(const std::vector<std::string>& sentences) : BuildError(Join(sentences)), sentences_(sentences) {}
  const std::vector<std::string>& sentences() const { return sentences_; }

 private:
  static std::string Join(const std::vector<std::string>& s) {
    std::string all;
    for (const std::string& x : s) all += (all.empty() ? "" : "\n") + x;
    return all;
  }
  std::vector<std::string> sentences_;
};
