/*
 * Computes the picture's box in two steps: a centred area of the given percentage of the window,
 * then a box inside it chosen by the mode. A picture too large for even one whole multiple is
 * shrunk by Fit instead. Unlisted modes and pictures without a size get the plain area.
 */
#include "ui/picture_layout.h"

namespace {

// The largest box of the picture's aspect ratio inside `area`, centred.
PictureBox Fit(PictureBox area, int32_t pictureWidth, int32_t pictureHeight) {
  // 64-bit products: a window a few thousand pixels wide times a picture as
  // wide would wrap a 32-bit int.
  if (int64_t(area.width) * pictureHeight > int64_t(area.height) * pictureWidth) {
    // A square picture in an area of 800 by 600 becomes 600 by 600 and moves 100 to the right.
    const int32_t width = int32_t(int64_t(area.height) * pictureWidth / pictureHeight);
    area.left += (area.width - width) / 2;
    area.width = width;
  } else {
    const int32_t height = int32_t(int64_t(area.width) * pictureHeight / pictureWidth);
    area.top += (area.height - height) / 2;
    area.height = height;
  }
  return area;
}

}  // namespace

PictureBox PicturePlacement(int32_t clientWidth, int32_t clientHeight, int32_t pictureWidth, int32_t pictureHeight,
                            int32_t mode, int32_t sizePercent) {
  PictureBox area;
  area.width = int32_t(int64_t(clientWidth) * sizePercent / 100);
  area.height = int32_t(int64_t(clientHeight) * sizePercent / 100);
  area.left = (clientWidth - area.width) / 2;
  area.top = (clientHeight - area.height) / 2;
  if (pictureWidth <= 0 || pictureHeight <= 0) return area;
  if (mode == kStretchWhole) {
    // A 300 by 200 picture in 1000 by 500 fits 3 times across and 2 down, so it is drawn at 600 by
    // 400.
    const int32_t across = area.width / pictureWidth, down = area.height / pictureHeight;
    const int32_t times = across < down ? across : down;
    if (times < 1) return Fit(area, pictureWidth, pictureHeight);
    PictureBox box = {area.left + (area.width - pictureWidth * times) / 2,
                      area.top + (area.height - pictureHeight * times) / 2, pictureWidth * times,
                      pictureHeight * times};
    return box;
  }
  if (mode == kStretchFit) return Fit(area, pictureWidth, pictureHeight);
  return area;
}
