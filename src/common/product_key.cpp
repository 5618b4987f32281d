#include "common/product_key.h"

namespace {

// Trees below Software that hold the system's and other programs' data.
const char* const kSharedTrees[] = {"Microsoft", "Classes", "Policies", "Wow6432Node", "Clients",
                                    "RegisteredApplications"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(const char* part, size_t length, const char* name) {
  size_t i = 0;
  for (; i < length && name[i]; ++i)
    if (Lower(part[i]) != Lower(name[i])) return false;
  return i == length && !name[i];
}

}  // namespace

ProductKeyProblem CheckProductKey(const char* key, size_t length, const char** sharedTree) {
  if (length == 0) return kProductKeyFine;
  for (size_t start = 0; start <= length;) {
    size_t end = start;
    while (end < length && key[end] != '\\') ++end;
    const size_t n = end - start;
    if (n == 0) return kProductKeyEmptyPart;
    if ((n == 1 && key[start] == '.') || (n == 2 && key[start] == '.' && key[start + 1] == '.')) return kProductKeyDotPart;
    if (start == 0) {
      for (const char* tree : kSharedTrees) {
        if (!SameName(key, n, tree)) continue;
        if (sharedTree) *sharedTree = tree;
        return kProductKeySharedTree;
      }
    }
    start = end + 1;
  }
  return kProductKeyFine;
}
