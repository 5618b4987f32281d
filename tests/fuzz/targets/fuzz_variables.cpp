// Variable expansion over any text and any values: the first line is the
// text, the lines after it the values of the table's rows in turn (the
// machine's folders and the package's texts may hold anything). A text
// without a percent sign comes back as it was.
#include <cstdint>
#include <cstdlib>

#include "core/vector.h"
#include "engine/variables.h"

namespace {

class Values : public VariableValues {
 public:
  explicit Values(const Vector<String>& rows) : rows_(rows) {}
  String Value(Variable v) override { return Row(v); }
  String ValueW(Variable v) override { return WideText(Row(v), kCodePageUtf8); }
  bool ExpandEnvironment(String&) override { return true; }
  bool ExpandEnvironmentW(String&) override { return true; }

 private:
  String Row(Variable v) const {
    if (rows_.IsEmpty()) return String();
    return rows_[int32_t(v) % rows_.Count()];
  }
  const Vector<String>& rows_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const char* p = reinterpret_cast<const char*>(data);
  size_t line = 0;
  while (line < size && p[line] != '\n') ++line;
  Vector<String> rows;
  for (size_t at = line + 1; at < size;) {
    size_t end = at;
    while (end < size && p[end] != '\n') ++end;
    rows.Append(String(p + at, int32_t(end - at)));
    at = end + 1;
  }
  Values values(rows);
  const String original(p, int32_t(line));
  String text = original;
  ExpandVariables(text, values);
  if (!original.Contains('%') && !text.Equals(original)) abort();
  String wide = WideText(original, kCodePageUtf8);
  ExpandVariablesW(wide, values);
  String lines = BatchVariableLinesW(values);
  return 0;
}
