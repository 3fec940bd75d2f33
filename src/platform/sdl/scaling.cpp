/*
 * Turns a room's size into a drawing plan, and a pair of axis lengths into averaging weights.
 * PlanPicture finds the exact fit, then settles on a whole multiple, smoothing or averaging.
 * AreaWeights handles one axis per call. The functions share no state.
 */
#include "platform/sdl/scaling.hpp"

#include <algorithm>
#include <cmath>

#include "core/host.hpp"

namespace karvellon {

int WholeScaleThatFits(int width, int height) {
  return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

PicturePlan PlanPicture(int width, int height, bool wholeOnly) {
  if (width <= 0 || height <= 0) return {};
  // The exact scale that fits, compared without rounding: width / 640 against height / 480.
  const bool widthDecides = width * kScreenHeight <= height * kScreenWidth;
  const double fits = widthDecides ? static_cast<double>(width) / kScreenWidth
                                   : static_cast<double>(height) / kScreenHeight;
  // Not raised to 1 as in WholeScaleThatFits: 0 marks a room below 1x, which selects kArea further
  // down.
  const int whole = std::min(width / kScreenWidth, height / kScreenHeight);
  const auto centred = [&](int w, int h) {
    // Offsets go negative when a whole-only picture exceeds the room, cropping both sides.
    return PictureRect{(width - w) / 2, (height - h) / 2, w, h};
  };
  // A 1300 x 1000 room fits 2.03x; 2 / 2.03 is about 0.98, so 1280 x 960 is placed at (10, 20).
  if (wholeOnly || (whole >= 1 && whole / fits >= kWholeEnough)) {
    const int scale = std::max(1, whole);
    return {Fill::kWhole, centred(kScreenWidth * scale, kScreenHeight * scale), scale};
  }
  int w = width;
  int h = height;
  if (widthDecides) {
    h = std::max(1, width * kScreenHeight / kScreenWidth);
  } else {
    w = std::max(1, height * kScreenWidth / kScreenHeight);
  }
  if (whole >= 1) return {Fill::kSmooth, centred(w, h), whole + 1};
  return {Fill::kArea, centred(w, h), 1};
}

std::vector<AreaSpan> AreaWeights(int from, int to) {
  std::vector<AreaSpan> spans(static_cast<size_t>(std::max(0, to)));
  if (to <= 0 || from <= 0) return spans;
  constexpr int kOne = 65536;
  // Positions in 1/to of a picture pixel, so that every boundary is a whole number.
  for (int i = 0; i < to; ++i) {
    const int64_t start = int64_t{i} * from;
    const int64_t end = start + from;
    AreaSpan& span = spans[static_cast<size_t>(i)];
    span.first = static_cast<int>(start / to);
    // `end` is exclusive; without the -1, a span ending on a boundary would gain a pixel of zero
    // weight.
    const int last = static_cast<int>(std::min<int64_t>(from - 1, (end - 1) / to));
    // Rounded by their running sum, so that the shares add up to exactly one.
    int64_t sum = 0;
    for (int p = span.first; p <= last; ++p) {
      const int64_t covered = std::min(end, int64_t{p + 1} * to) - std::max(start, int64_t{p} * to);
      const int64_t before = (sum * kOne + from / 2) / from;
      sum += covered;
      // From 3 to 2 pixels, the first span covers 2 and 1 units, giving 43691 and 21845.
      span.weights.push_back(static_cast<int>((sum * kOne + from / 2) / from - before));
    }
  }
  return spans;
}

}  // namespace karvellon
