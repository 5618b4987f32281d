// Death-test helpers: handlers of the fatal path record what they were given
// in a file, which the test reads once the child process has ended.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/fatal.h"

namespace fatal_capture {

inline std::string& Path() {
  static std::string path;
  return path;
}

// Appends one record: tag, ':', text, then a 0x01 separator.
inline void Record(const char* tag, const char* text) {
  if (FILE* f = std::fopen(Path().c_str(), "ab")) {
    std::fprintf(f, "%s:%s%c", tag, text, 1);
    std::fclose(f);
  }
}

inline void Display(const char* text) { Record("display", text); }

// A fresh file for this test; the display handler records into it.
inline void Begin() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The 32- and 64-bit builds of a test program run side by side: the width
  // keeps their files apart.
  Path() = ::testing::TempDir() + "fatal" + std::to_string(8 * sizeof(void*)) + "_" + info->test_suite_name() + "_" +
           info->name() + ".txt";
  std::remove(Path().c_str());
  SetFatalDisplay(Display);
}

// The records in order, each "tag:text".
inline std::vector<std::string> Records() {
  std::vector<std::string> records;
  FILE* f = std::fopen(Path().c_str(), "rb");
  if (!f) return records;
  std::string current;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == 1) {
      records.push_back(current);
      current.clear();
    } else {
      current += char(c);
    }
  }
  std::fclose(f);
  return records;
}

}  // namespace fatal_capture

// Runs `statement` in a child that must end with exit code 1, then yields the
// records it left.
#define EXPECT_FATAL_RECORDS(statement, ...)                                       \
  do {                                                                             \
    fatal_capture::Begin();                                                        \
    EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), "");                      \
    EXPECT_EQ(fatal_capture::Records(), (std::vector<std::string>{__VA_ARGS__})); \
  } while (0)
