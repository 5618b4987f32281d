/*
 * Runs PicturePlacement over a table of window and picture sizes and compares the resulting box
 * field by field, covering three stretch modes, an unknown mode and the percentage that shrinks
 * the target area.
 */
#include "ui/picture_layout.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* what;
  // The percentage scales both sides of the client area before the mode applies: 700 × 600 at 50
  // gives 350 × 300, where 100 × 80 fits three times, and the 300 × 240 box is centred in the
  // whole window at (200, 180).
  int32_t clientW, clientH, picW, picH, mode, percent;
  PictureBox expected;
};

TEST(PicturePlacement, StretchModes) {
  const Case cases[] = {
      // 350 × 300 target: three times 100 × 80 fits, centred.
      {"whole multiple", 350, 300, 100, 80, kStretchWhole, 100, {25, 30, 300, 240}},
      {"whole multiple of a smaller area", 700, 600, 100, 80, kStretchWhole, 50, {200, 180, 300, 240}},
      {"whole falls back to fit when even once is too big", 100, 100, 400, 200, kStretchWhole, 100, {0, 25, 100, 50}},
      {"fit narrows a wide area", 400, 100, 100, 100, kStretchFit, 100, {150, 0, 100, 100}},
      {"fit lowers a tall area", 100, 400, 100, 50, kStretchFit, 100, {0, 175, 100, 50}},
      {"stretch fills the area", 800, 600, 10, 10, kStretchToArea, 100, {0, 0, 800, 600}},
      {"stretch of half the window, centred", 800, 600, 10, 10, kStretchToArea, 50, {200, 150, 400, 300}},
      {"an unknown mode stretches", 800, 600, 10, 10, 7, 100, {0, 0, 800, 600}},
      {"huge sizes do not wrap", 60000, 20000, 30000, 30000, kStretchFit, 100, {20000, 0, 20000, 20000}},
  };
  for (const Case& c : cases) {
    const PictureBox box = PicturePlacement(c.clientW, c.clientH, c.picW, c.picH, c.mode, c.percent);
    EXPECT_EQ(box.left, c.expected.left) << c.what;
    EXPECT_EQ(box.top, c.expected.top) << c.what;
    EXPECT_EQ(box.width, c.expected.width) << c.what;
    EXPECT_EQ(box.height, c.expected.height) << c.what;
  }
}

}  // namespace
