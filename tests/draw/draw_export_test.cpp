/*
 * Checks the animation export from the choice of steps up to the written file. AnimationSteps is
 * tested alone first, and its result then serves as the expected list for the frames DrawFrames
 * hands out, whose pixels are compared with separate RunDraw runs. The file test covers the work
 * bound and the progress reports, and the last test the enlargement of a picture by whole factors.
 */
#include "draw/draw_export.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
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
  // With 7 steps and 3 frames the gaps are 3, 2 and 2. The largest total would overflow 64 bits if
  // it were simply multiplied by a frame number.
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
    // A total of 0 still gives one frame, at step 0.
    EXPECT_EQ(steps.size(), std::min<uint64_t>(std::max<uint64_t>(c.total, 1), c.most)) << c.total;
    EXPECT_EQ(steps.back(), c.total);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i - 1], steps[i]) << c.total;
    // Even: no gap between frames is more than one step wider than another.
    if (c.total > 0) {
      // The first gap is measured from step 0, so 10 steps in 4 frames give gaps of 3, 2, 3 and 2
      // against a floor of 2.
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

// The frames come from one run, each the picture of the request cut to its step.
TEST(DrawFrames, EachFrameIsTheRequestCutToItsStep) {
  DrawRequest request;
  request.strings = {"BOX=R20D20L20U20"};
  request.runs = {"C1BM100,100", "X{BOX}BF5P4,1", "S8TA30X{BOX}", "C9BM0,0P2,9"};
  const DrawResult whole = RunDraw(request);
  ASSERT_EQ(whole.end, DrawEnd::kRan);
  for (const size_t most : {size_t{600}, size_t{5}, size_t{1}}) {
    SCOPED_TRACE("most " + std::to_string(most));
    std::vector<uint64_t> seen;
    const DrawResult finished =
        DrawFrames(request, whole.steps, most, [&](uint64_t step, std::span<const uint8_t> pixels) {
          DrawRequest cut = request;
          cut.steps = step;
          EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), RunDraw(cut).pixels.begin()))
              << "step " << step;
          seen.push_back(step);
        });
    std::vector<uint64_t> want = AnimationSteps(whole.steps, most);
    // The last step does not reach the callback: its picture is the returned result, compared with
    // the whole run below. With a limit of one frame the callback must not be called at all.
    want.pop_back();
    EXPECT_EQ(seen, want);
    EXPECT_EQ(DrawJson(finished), DrawJson(whole));
    EXPECT_EQ(finished.pixels, whole.pixels);
  }
}

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, and the process id keeps test processes running
  // at the same time apart.
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/karvellon-export-" +
         std::to_string(::getpid()) + "-" + name;
}

// The export's work is bounded whatever the request's own limit: a string that doubles its work
// forty times is refused in words, with nothing written; a request under its own lower limit is
// saved up to it; progress only grows and ends at the whole.
TEST(WriteDrawAnimation, TheWholeWorkIsBoundedAndProgressIsTold) {
  DrawRequest fanOut;
  for (int i = 0; i < 40; ++i) {
    const std::string next = "{S" + std::to_string(i + 1) + "}";
    fanOut.strings.push_back("S" + std::to_string(i) + "=X" + next + "X" + next);
  }
  fanOut.strings.push_back("S40=R1L1");
  fanOut.runs = {"X{S0}"};
  // S40 would run 2^40 times, about 1.1 million million, which is far below this limit, so the
  // refusal has to come from the 50'000 passed to the call.
  fanOut.workLimit = 9'000'000'000'000'000;
  const std::string path = TempPath("bounded.gif");
  std::vector<double> heard;
  auto listen = [&heard](double share) { heard.push_back(share); };
  EXPECT_EQ(WriteDrawAnimation(path, fanOut, 1, listen, 50'000), kAnimationTooMuchWork);
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "a refused animation leaves no file";

  fanOut.workLimit = 20'000;
  // Drops what the refused call reported, so that the order check covers one export only.
  heard.clear();
  EXPECT_EQ(WriteDrawAnimation(path, fanOut, 2, listen, 50'000), "");
  EXPECT_EQ(::access(path.c_str(), F_OK), 0);
  // Removed before the assertions, since a failing ASSERT leaves the test at once.
  std::remove(path.c_str());
  ASSERT_FALSE(heard.empty());
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_EQ(heard.back(), 1.0);
  EXPECT_GE(heard.front(), 0.0);
}

TEST(ScaledPicture, EveryPixelBecomesASquareOfTheFactor) {
  std::vector<uint8_t> picture(kScreenPixels);
  // 640 * 7 is a multiple of 16, so without the i / 640 term every row would be the same and a
  // mixed-up row would go unnoticed.
  for (size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
  for (const int factor : {1, 2, 3, 4}) {
    const std::vector<uint8_t> scaled = ScaledPicture(picture, factor);
    const size_t width = 640 * static_cast<size_t>(factor);
    ASSERT_EQ(scaled.size(), kScreenPixels * factor * factor);
    // Samples rows 0, 1, 3, 7, 10, 11, 13, 17 and so on, four in ten, which still meets every row
    // offset within a square for each factor.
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
