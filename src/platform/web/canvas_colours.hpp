// The default palette as a canvas's colours: one 32-bit word a pixel, red in the lowest byte,
// opaque; what the pages put on their canvases.
#pragma once

#include <array>
#include <cstdint>

#include "core/host.hpp"

namespace karvellon {

inline constexpr std::array<uint32_t, 16> kPaletteRgba = [] {
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const Rgb& c = kDefaultPalette[i];
    colours[i] = 0xFF000000u | (uint32_t{c.b} << 16) | (uint32_t{c.g} << 8) | c.r;
  }
  return colours;
}();

}  // namespace karvellon
