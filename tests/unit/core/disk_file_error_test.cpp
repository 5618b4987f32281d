// The numbered file errors: texts and the system errors behind them.
#include <gtest/gtest.h>

#include "core/disk_file.h"

namespace {

TEST(FileErrorText, FixedTexts) {
  EXPECT_STREQ("Success.", FileErrorText(kFileOk));
  EXPECT_STREQ("The file is locked by another application.", FileErrorText(kFileLocked));
  EXPECT_STREQ("The file's Read-Only attribute is set.", FileErrorText(kFileReadOnly));
  EXPECT_STREQ("The device is not ready (usually because no disk is inserted).", FileErrorText(kFileNotReady));
  EXPECT_STREQ("The drive does not exist.", FileErrorText(kFileNoDrive));
  // Codes outside the known set, negative ones included, get a common text instead of an index
  // past the table.
  for (int32_t unknown : {1, 22, -1, 1000})
    EXPECT_STREQ("An unknown error occurred.", FileErrorText(unknown)) << unknown;
  // Every code has its own text.
  for (int32_t a = 0; a <= kFileNoDrive; a++)
    for (int32_t b = a + 1; b <= kFileNoDrive; b++) EXPECT_STRNE(FileErrorText(a), FileErrorText(b)) << a << " " << b;
}

// The mapping is by exact number. Six system errors fold into the bad network path, while 0, 33
// and 183 end as unknown, even though 32 counts as locked and 80 as existing.
TEST(FileErrorText, FromSystemErrors) {
  struct Case {
    uint32_t system;
    FileError code;
  } cases[] = {
      {2, kFileNotFound},        {3, kFileNoDirectory},     {15, kFileNoDrive},      {4, kFileTooManyOpen},
      {5, kFileAccessDenied},    {21, kFileNotReady},       {32, kFileLocked},       {51, kFileBadNetworkPath},
      {53, kFileBadNetworkPath}, {64, kFileBadNetworkPath}, {65, kFileBadNetworkPath}, {67, kFileBadNetworkPath},
      {1222, kFileBadNetworkPath}, {80, kFileExists},       {87, kFileBadParameter}, {123, kFileBadName},
      {0, kFileUnknownError},    {33, kFileUnknownError},   {183, kFileUnknownError},
  };
  // Zero also maps to the unknown error and not to kFileOk: a caller asks after a failure, so a
  // system error of 0 must not turn into success.
  for (const Case& c : cases) EXPECT_EQ(c.code, FileErrorFromSystem(c.system)) << c.system;
}

}  // namespace
