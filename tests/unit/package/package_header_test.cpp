#include "package/package_header.h"

#include <gtest/gtest.h>

#include "package_writer.h"

using namespace testpkg;

namespace {

// A header up to its size list, with `count` files announced and a few
// bytes after it.
Bytes HeaderWithCount(int32_t count) {
  Writer w;
  w.U32(kPackageMagic).Text(kEngineFormatVersion);
  w.U32(0).U32(10).U32(0).U32(0).I32(0).I32(count).I32(0).U32(0);
  w.U32(1).U32(2).U32(3);
  return w.b;
}

}  // namespace

// The list's length is count x 4: on the 32-bit engine a count of 2^30 or
// more wraps it to a few bytes, which must not pass for a list that fits.
TEST(ReadPackageHeader, FileCountsWhoseListCannotFit) {
  for (int32_t count : {0x40000000, 0x40000001, 0x40000003, 0x7FFFFFFF}) {
    Bytes b = HeaderWithCount(count);
    PackageHeader h;
    String version;
    EXPECT_EQ(ReadPackageHeader(b.data(), uint32_t(b.size()), h, version), kCorruptFileSizeList) << count;
  }
  Bytes b = HeaderWithCount(3);
  PackageHeader h;
  String version;
  EXPECT_EQ(ReadPackageHeader(b.data(), uint32_t(b.size()), h, version), kCorruptSettingsSize);  // past the list
  EXPECT_EQ(PackageFileSize(h, 2), 3u);
}
