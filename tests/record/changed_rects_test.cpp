#include "record/changed_rects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace karvellon {
namespace {

// The rectangles a frame sends: every changed pixel in one of them, few of them, and little
// unchanged picture in them.
TEST(ChangedRects, CoverWhatChangedInFewRectangles) {
  struct Box {
    int x, y, w, h;
  };
  struct Case {
    const char* what;
    std::vector<Box> painted;
    std::vector<PictureRect> want;
  } const cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 7, 1, 1}}, {{5, 7, 1, 1}}},
      {"a box", {{100, 100, 10, 10}}, {{100, 100, 10, 10}}},
      {"the whole picture", {{0, 0, 640, 480}}, {{0, 0, 640, 480}}},
      // A marker's cell and the counter: rows apart, so two rectangles, not the band between.
      {"two boxes rows apart",
       {{10, 10, 5, 5}, {600, 400, 8, 3}},
       {{10, 10, 5, 5}, {600, 400, 8, 3}}},
      {"two boxes on the same rows", {{10, 50, 4, 2}, {300, 50, 4, 2}}, {{10, 50, 294, 2}}},
      {"touching rows far to one side",
       {{0, 0, 10, 5}, {500, 5, 10, 5}},
       {{0, 0, 10, 5}, {500, 5, 10, 5}}},
      {"touching rows near each other", {{0, 0, 10, 5}, {30, 5, 10, 5}}, {{0, 0, 40, 10}}},
      {"the last row's last pixel", {{639, 479, 1, 1}}, {{639, 479, 1, 1}}},
      {"the first row's first pixel", {{0, 0, 1, 1}}, {{0, 0, 1, 1}}},
      // Rows are compared eight pixels at a time: changes across and inside those eights.
      {"two pixels across an eight", {{7, 3, 2, 1}}, {{7, 3, 2, 1}}},
      {"one pixel inside an eight", {{613, 200, 1, 1}}, {{613, 200, 1, 1}}},
      {"the first and the last row",
       {{3, 0, 1, 1}, {3, 479, 1, 1}},
       {{3, 0, 1, 1}, {3, 479, 1, 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> shown(kScreenPixels, 1);
    std::vector<uint8_t> now = shown;
    for (const Box& box : c.painted)
      for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
          now[static_cast<size_t>(y) * kScreenWidth + x] = 14;
    EXPECT_EQ(ChangedRects(now, shown), c.want) << c.what;
  }
  // A diagonal stroke: each row changes one pixel beside the last row's.
  const std::vector<uint8_t> shown(kScreenPixels, 0);
  std::vector<uint8_t> now = shown;
  for (int i = 0; i < 100; ++i) now[static_cast<size_t>(20 + i) * kScreenWidth + 40 + i] = 15;
  EXPECT_EQ(ChangedRects(now, shown), (std::vector<PictureRect>{{40, 20, 100, 100}}));
}

TEST(ChangedRects, PicturesOfAnySizeAndTheirBounds) {
  // A 7 x 5 picture, rows shorter than eight pixels: a change in the first column of row 1 and
  // the last pixel of row 4.
  const std::vector<uint8_t> shown(7 * 5, 3);
  std::vector<uint8_t> now = shown;
  now[1 * 7 + 0] = 4;
  now[4 * 7 + 6] = 4;
  const std::vector<PictureRect> rects = ChangedRects(now, shown, 7, 5);
  EXPECT_EQ(rects, (std::vector<PictureRect>{{0, 1, 1, 1}, {6, 4, 1, 1}}));
  EXPECT_EQ(Bounds(rects), (PictureRect{0, 1, 7, 4}));
  EXPECT_EQ(Bounds({}), PictureRect{});
  // Pictures of another size than the one named change nothing that can be told.
  EXPECT_TRUE(ChangedRects(now, shown, 5, 7 + 1).empty());
  EXPECT_TRUE(ChangedRects(now, std::vector<uint8_t>(3), 7, 5).empty());
}

}  // namespace
}  // namespace karvellon
