// A mistake in the project or its inputs, told as one sentence that names the
// file, the line and the field. The builder stops at the first one.
#pragma once
#include <stdexcept>
#include <string>

class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& sentence) : std::runtime_error(sentence) {}
};

// "file:line: field: what"
BuildError FieldError(const std::string& file, long line, const std::string& field, const std::string& what);
