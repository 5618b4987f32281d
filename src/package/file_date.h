// The package's form of a file time stamp, also used for an existing file's
// last-write time: six signed numbers in universal time.
#pragma once
#include "core/string.h"

struct PackageFileDate {
  int32_t year = 0;
  int32_t month = 0;  // 1-12; 0 = no date
  int32_t day = 0;
  int32_t hour = -1;  // 0-23; negative = no time
  int32_t minute = 0;
  int32_t second = 0;

  bool HasDate() const { return month != 0; }
  bool HasTime() const { return hour >= 0; }
};

// <0, 0, >0. A date sorts before no date; no time sorts after a time and
// equals no time.
int ComparePackageFileDates(const PackageFileDate& a, const PackageFileDate& b);

// "%d/%d/%02d %d:%02d:%02d": year, month, day, hour, minute, second.
String PackageFileDateText(const PackageFileDate& date);
