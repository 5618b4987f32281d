#include "common/version_compare.h"

#include <gtest/gtest.h>

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TEST(CompareVersions, Table) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } const cases[] = {
      {"1.10", "1.9", 1},
      {"1.2", "1.2.0", -1},
      {"2.0", "2.0a", -1},
      {"2.0a", "2.0b", -1},
      {"28.0.03", "28.0.3", 0},
      {"28.0.2", "28.0.3", -1},
      {"28.0.3.0", "28.0.3", 1},
      {"", "", 0},
      {"", "0", -1},
      {".5", "0.5", 0},         // a leading dot adds a 0
      {"1..2", "1.2", 0},       // later dots are skipped
      {"v1.2", "1.2", 1},       // the letter counts only between equal lists
      {"1a.2", "1.2b", -1},     // last letter wins: a vs b
      {"1b.2a", "1.2a", 0},
      {"1-2 (beta)", "1.2", 1},  // letter 'a' of "beta"
      {"99999999999999", "2147483647", 0},  // saturated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(Sign(CompareVersions(c.a, c.b)), c.sign);
    EXPECT_EQ(Sign(CompareVersions(c.b, c.a)), -c.sign);
  }
}

TEST(CompareVersions, ResultIsDifferenceOfFirstDifferingNumbers) {
  EXPECT_EQ(CompareVersions("1.7", "1.2"), 5);
  EXPECT_EQ(CompareVersions("3", "3.1.1"), -1);
  EXPECT_EQ(CompareVersions("1z", "1a"), 'z' - 'a');
  EXPECT_EQ(CompareVersions(nullptr, ""), 0);
}
