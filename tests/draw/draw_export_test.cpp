#include "draw/draw_export.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/host.hpp"

namespace karvellon {
namespace {

TEST(AnimationSteps, EveryStepWhileTheyFitElseSpreadEvenlyEndingAtTheLast) {
  struct Case {
    uint64_t total;
    size_t most;
    std::vector<uint64_t> want;  // empty: only the shape is checked below
  };
  const Case cases[] = {
      {0, 600, {0}},     {1, 600, {1}},          {5, 600, {1, 2, 3, 4, 5}},
      {7, 3, {3, 5, 7}}, {10, 4, {3, 5, 8, 10}}, {600, 600, {}},
      {601, 600, {}},    {1'000'003, 600, {}},   {UINT64_MAX / 2, 600, {}},
  };
  for (const Case& c : cases) {
    const std::vector<uint64_t> steps = AnimationSteps(c.total, c.most);
    if (!c.want.empty()) {
      EXPECT_EQ(steps, c.want) << c.total;
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.size(), std::min<uint64_t>(std::max<uint64_t>(c.total, 1), c.most)) << c.total;
    EXPECT_EQ(steps.back(), c.total);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i - 1], steps[i]) << c.total;
    // Even: no gap between frames is more than one step wider than another.
    if (c.total > 0) {
      const uint64_t gap = c.total / steps.size();
      uint64_t before = 0;
      for (const uint64_t step : steps) {
        EXPECT_GE(step - before, gap) << c.total;
        EXPECT_LE(step - before, gap + 1) << c.total;
        before = step;
      }
    }
  }
}

TEST(AnimationFrameLimit, AllFramesForRealPicturesFewerForRequestsOfMuchWork) {
  struct Case {
    uint64_t work;
    size_t frames;
  };
  const Case cases[] = {
      {0, 600},         {1, 600},         {40'000, 600},    {333'333, 600},  {400'000, 500},
      {2'000'000, 100}, {20'000'000, 10}, {100'000'000, 2}, {UINT64_MAX, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(AnimationFrameLimit(c.work), c.frames) << c.work;
}

TEST(ScaledPicture, EveryPixelBecomesASquareOfTheFactor) {
  std::vector<uint8_t> picture(kScreenPixels);
  for (size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
  for (const int factor : {1, 2, 3, 4}) {
    const std::vector<uint8_t> scaled = ScaledPicture(picture, factor);
    const size_t width = 640 * static_cast<size_t>(factor);
    ASSERT_EQ(scaled.size(), kScreenPixels * factor * factor);
    for (size_t y = 0; y < 480 * static_cast<size_t>(factor); y += 1 + y % 5) {
      for (size_t x = 0; x < width; ++x) {
        ASSERT_EQ(scaled[y * width + x], picture[y / factor * 640 + x / factor])
            << factor << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace karvellon
