// The code pages the engine and the builder convert texts with.
#pragma once

enum CodePage : int {
  kCodePageAnsi = -1,  // the system's ANSI code page
  kCodePageWindows1252 = 1252,
  kCodePageUtf16 = 1200,  // FromWide copies the units unchanged
  kCodePageLatin1 = 28591,
  kCodePageUtf7 = 65000,
  kCodePageUtf8 = 65001,
  kCodePageOem = 1,  // the system's OEM code page (Windows only): how the interpreter reads a batch file
};
