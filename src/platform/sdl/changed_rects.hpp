// Which parts of the 640 x 480 picture changed since it was last shown, as a few rectangles,
// so that the window converts, scales and sends only those. Knows nothing of SDL.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/sdl/scaling.hpp"

namespace karvellon {

// Rows that changed, each from its first to its last changed pixel, joined into rectangles
// while they follow one another and lie near each other; an unchanged row, or a row whose
// change lies far to one side, starts the next. Empty when nothing changed.
std::vector<PictureRect> ChangedRects(std::span<const uint8_t> now, std::span<const uint8_t> shown);

}  // namespace karvellon
