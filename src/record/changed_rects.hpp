// Which parts of a picture changed since it was last shown, as a few rectangles: the window
// converts, scales and sends only those, the page's canvas only their rows, the GIF stores
// their bounds as a frame and the video converts only their rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/screen.hpp"

namespace karvellon {

// A rectangle of a picture: from (x, y), w pixels wide and h high.
struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Rows that changed, each from its first to its last changed pixel, joined into rectangles
// while they follow one another and lie near each other; an unchanged row, or a row whose
// change lies far to one side, starts the next. So every changed row lies in exactly one
// rectangle and no unchanged row in any. In top-to-bottom order; empty when nothing changed, or
// when either picture is not `width` x `height`.
std::vector<PictureRect> ChangedRects(std::span<const uint8_t> now, std::span<const uint8_t> shown,
                                      int width = kScreenWidth, int height = kScreenHeight);

// The smallest rectangle holding all of `rects`; w and h 0 when there are none.
PictureRect Bounds(std::span<const PictureRect> rects);

}  // namespace karvellon
