/*
 * Blends palette colours, not indices, into each shrunk pixel, and maps a changed rectangle of the
 * picture to the shrunk pixels that must be blended again, so that a small change needs only a
 * small area averaged.
 */
#include "platform/sdl/picture_pixels.hpp"

#include <algorithm>

namespace karvellon {

void AreaAverage(std::span<const uint8_t> picture, const std::vector<AreaSpan>& columns,
                 const std::vector<AreaSpan>& rows, const PictureRect& area, uint32_t* out,
                 int pitch) {
  for (int y = 0; y < area.h; ++y) {
    const AreaSpan& row = rows[static_cast<size_t>(area.y + y)];
    uint32_t* to = out + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < area.w; ++x) {
      const AreaSpan& column = columns[static_cast<size_t>(area.x + x)];
      // Weights in 1/65536ths on each axis: sums of up to 2^32 times a channel, in 64 bits.
      uint64_t r = 0;
      uint64_t g = 0;
      uint64_t b = 0;
      for (size_t j = 0; j < row.weights.size(); ++j) {
        const uint8_t* line =
            picture.data() + static_cast<size_t>(row.first + static_cast<int>(j)) * kScreenWidth;
        for (size_t i = 0; i < column.weights.size(); ++i) {
          const uint64_t weight = uint64_t(row.weights[j]) * uint64_t(column.weights[i]);
          // The mask keeps the index within the 16 palette entries whatever the upper four bits
          // hold.
          const uint32_t colour = kPaletteXrgb[line[column.first + static_cast<int>(i)] & 0x0F];
          r += weight * (colour >> 16);
          g += weight * ((colour >> 8) & 0xFF);
          b += weight * (colour & 0xFF);
        }
      }
      // Half of 2^32, so the shift rounds to nearest instead of down: equal shares of 0 and 255
      // make 127.5, stored as 128.
      constexpr uint64_t kHalf = uint64_t{1} << 31;
      to[x] = static_cast<uint32_t>(((r + kHalf) >> 32) << 16 | ((g + kHalf) >> 32) << 8 |
                                    ((b + kHalf) >> 32));
    }
  }
}

PictureRect ShrunkArea(const PictureRect& changed, int width, int height) {
  // Starts round down and ends round up, so that pixels touched only in part are redone too: at
  // half width, x = 3 and w = 2 give x0 = 1 and x1 = 3.
  const int x0 = changed.x * width / kScreenWidth;
  const int y0 = changed.y * height / kScreenHeight;
  const int x1 =
      std::min(width, ((changed.x + changed.w) * width + kScreenWidth - 1) / kScreenWidth);
  const int y1 =
      std::min(height, ((changed.y + changed.h) * height + kScreenHeight - 1) / kScreenHeight);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace karvellon
