// Where the 640 x 480 picture goes in a window: the largest whole scale that fits, centred with
// black bars; a window smaller than the picture gets a fractional scale that keeps 4:3.
#pragma once

#include "record/changed_rects.hpp"

namespace karvellon {

// The picture's place in an output of `width` x `height` pixels.
PictureRect FitPicture(int width, int height);

// The largest whole scale (at least 1) at which the picture fits in `width` x `height`.
int WholeScaleThatFits(int width, int height);

}  // namespace karvellon
