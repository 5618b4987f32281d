// Where the background picture goes: plain geometry, so that the stretch
// modes can be checked without a window.
#pragma once
#include <stdint.h>

struct PictureBox {
  int32_t left, top, width, height;
};

enum PictureStretch : int32_t {
  kStretchToArea = 0,   // fill the area, aspect ratio lost
  kStretchFit = 1,      // as large as fits, aspect ratio kept
  kStretchWhole = 2,    // the largest whole-number multiple that fits
  kStretchTile = 3,     // at its own size, repeated (placed by the caller)
};

// The picture's box in a client area of `clientWidth` × `clientHeight`, for
// a picture area of `sizePercent` of the window, centred.
PictureBox PicturePlacement(int32_t clientWidth, int32_t clientHeight, int32_t pictureWidth, int32_t pictureHeight,
                            int32_t mode, int32_t sizePercent);
