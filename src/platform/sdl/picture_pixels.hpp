// The picture's colour indices turned into the 32-bit pixels the window's textures hold
// (0x00RRGGBB): one to one, or area-averaged down to fewer pixels. Knows nothing of SDL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/host.hpp"
#include "platform/sdl/scaling.hpp"

namespace karvellon {

constexpr uint32_t Xrgb(const Rgb& c) {
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

constexpr std::array<uint32_t, 16> kPaletteXrgb = [] {
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Xrgb(kDefaultPalette[i]);
  return colours;
}();

// The picture shrunk to columns.size() x rows.size() pixels (the weights of AreaWeights), each
// the average of the picture's area it covers. Writes only the pixels of `area` (in the shrunk
// picture's coordinates) to `out`, whose rows are `pitch` pixels apart and start at area's
// top left.
void AreaAverage(std::span<const uint8_t> picture, const std::vector<AreaSpan>& columns,
                 const std::vector<AreaSpan>& rows, const PictureRect& area, uint32_t* out,
                 int pitch);

// The part of the shrunk picture that a changed rectangle of the picture reaches.
PictureRect ShrunkArea(const PictureRect& changed, int width, int height);

}  // namespace karvellon
