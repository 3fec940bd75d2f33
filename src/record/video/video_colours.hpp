// The palette picture in the video encoders' colours (BT.709, limited range, 4:2:0), scaled up
// by whole pixels on the way, from a table of the 16 colours: each value is the colour's own,
// rounded once. Where a chroma sample covers more than one screen pixel (scales 1 and 3) it is
// their mean, rounded once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace karvellon {

struct YuvColour {
  uint8_t y, u, v;
};

// The 16 palette colours as the video stores them.
std::array<YuvColour, 16> PaletteInYuv();

// Three planes of a 4:2:0 picture `scale` times 640 x 480: luma, then the two chroma planes at
// half the width and height.
struct YuvPlanes {
  std::array<uint8_t*, 3> data;
  std::array<int, 3> stride;
};

// Writes the parts of `out` that show the screen rows marked in `changed` (one flag a row of
// `pixels`, 640 x 480 palette indices); the rest of `out` is left as it was.
void ToYuv420(std::span<const uint8_t> pixels, std::span<const bool> changed, int scale,
              const YuvPlanes& out);

}  // namespace karvellon
