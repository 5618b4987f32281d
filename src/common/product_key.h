// The product's own registry key below "Software\": the uninstaller deletes
// that tree, so a name that reaches beyond the product (an empty part, which
// stands for the parent, or a tree Windows and every program share) is
// refused by the builder and left alone by the uninstaller.
#pragma once
#include <cstddef>

enum ProductKeyProblem : int {
  kProductKeyFine,
  kProductKeyEmptyPart,   // a backslash at the start or end, or two together
  kProductKeyDotPart,     // "." or ".." as a part
  kProductKeySharedTree,  // begins with Microsoft, Classes, Policies, ...
};

// `key` is `length` bytes, without "Software\". A non-empty key is fine when
// every backslash-separated part is a name and the first part is none of the
// shared trees (compared without regard to ASCII case); the empty key names
// no product key and is fine too. `sharedTree`, when given, receives the
// shared tree's name.
ProductKeyProblem CheckProductKey(const char* key, size_t length, const char** sharedTree = nullptr);
