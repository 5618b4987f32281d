// The product keys the uninstaller may delete as a tree, and those that would
// take other programs' keys with them.
#include "common/product_key.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CheckProductKey, OnlyAKeyOfTheProductsOwnIsFine) {
  struct Case {
    const char* key;
    ProductKeyProblem problem;
    const char* tree;
  } const cases[] = {
      {"Publisher\\Product", kProductKeyFine, nullptr},
      {"Product", kProductKeyFine, nullptr},
      {"", kProductKeyFine, nullptr},  // no product key at all
      {"Publisher\\Microsoft", kProductKeyFine, nullptr},  // only the first part is shared
      {"Microsofty", kProductKeyFine, nullptr},
      {"\\", kProductKeyEmptyPart, nullptr},
      {"\\Product", kProductKeyEmptyPart, nullptr},
      {"Product\\", kProductKeyEmptyPart, nullptr},
      {"Publisher\\\\Product", kProductKeyEmptyPart, nullptr},
      {".", kProductKeyDotPart, nullptr},
      {"Publisher\\..", kProductKeyDotPart, nullptr},
      {"Microsoft", kProductKeySharedTree, "Microsoft"},
      {"microsoft\\Windows\\CurrentVersion\\Run", kProductKeySharedTree, "Microsoft"},
      {"CLASSES", kProductKeySharedTree, "Classes"},
      {"Policies\\Publisher", kProductKeySharedTree, "Policies"},
      {"wow6432node", kProductKeySharedTree, "Wow6432Node"},
      {"Clients\\Mail", kProductKeySharedTree, "Clients"},
      {"RegisteredApplications", kProductKeySharedTree, "RegisteredApplications"},
  };
  for (const Case& c : cases) {
    const char* tree = nullptr;
    EXPECT_EQ(CheckProductKey(c.key, strlen(c.key), &tree), c.problem) << c.key;
    if (c.tree) EXPECT_STREQ(tree, c.tree) << c.key;
  }
  // The length bounds the key: what lies beyond it is not looked at.
  EXPECT_EQ(CheckProductKey("Product\\", 7), kProductKeyFine);
}
