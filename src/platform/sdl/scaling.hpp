// Where the 640 x 480 picture goes in a window, and how it is drawn there: 4:3 kept, centred
// with black bars, by one rule for every room it is shown in:
//   - a whole multiple of the picture, each pixel a block of N x N, where one fills at least
//     95 % of the room (or always, when only whole multiples are wanted);
//   - otherwise, above 1x, the picture drawn at the next whole multiple and smoothed down to
//     the room, so that pixels keep their colours but for a seam where two meet;
//   - below 1x, each window pixel the average of the picture's area it covers, so that a
//     one-pixel stroke fades but never vanishes.
#pragma once

#include <vector>

#include "record/changed_rects.hpp"

namespace karvellon {

enum class Fill { kWhole, kSmooth, kArea };

struct PicturePlan {
  Fill fill = Fill::kWhole;
  PictureRect place;  // in the room's pixels; may reach past it only with whole multiples
  // kWhole: the multiple; kSmooth: the next whole multiple, drawn before smoothing down.
  int scale = 1;
  friend bool operator==(const PicturePlan&, const PicturePlan&) = default;
};

// A whole multiple is kept while it fills at least this share of the room.
constexpr double kWholeEnough = 0.95;

// How the picture fills an output of `width` x `height` pixels; `wholeOnly`: whole multiples
// only (at least 1x, cropped by a room smaller than the picture).
PicturePlan PlanPicture(int width, int height, bool wholeOnly);

// The largest whole scale (at least 1) at which the picture fits in `width` x `height`.
int WholeScaleThatFits(int width, int height);

// For each of the `to` pixels along an axis of `from` picture pixels (to <= from): the first
// picture pixel it covers and how much of each covered pixel, in 1/65536ths summing to 65536.
struct AreaSpan {
  int first = 0;
  std::vector<int> weights;
};
std::vector<AreaSpan> AreaWeights(int from, int to);

}  // namespace karvellon
