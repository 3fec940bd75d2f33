// What the surface's drawing and its flood paint share: the clip edges, the colour rule for an
// omitted colour, and the fills of a run of pixels. Only the surface's own files use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/host.hpp"
#include "machine/surface.hpp"
#include "machine/surface_scan.hpp"

namespace karvellon {

inline constexpr int kClipLeft = 0;
inline constexpr int kClipRight = kScreenWidth - 1;
inline constexpr int kClipTop = 0;
inline constexpr int kClipBottom = kScreenHeight - 1;

inline bool OnSurface(int x, int y) {
  return x >= kClipLeft && x <= kClipRight && y >= kClipTop && y <= kClipBottom;
}

// A colour argument as drawn: omitted (-1) is the foreground.
inline uint8_t SettleColour(int16_t colour) {
  return colour == kOmitted ? kForeground : ReduceColour(colour);
}

// A run of 1 to 32 pixels in a few overlapping stores, in line where it is used (strokes,
// small boxes, short paint runs).
[[gnu::always_inline]] inline void FillShortRun(uint8_t* p, size_t n, uint8_t paint) {
  const uint64_t paints = 0x0101010101010101u * paint;
  if (n >= 16) {
    std::memcpy(p, &paints, 8);
    std::memcpy(p + 8, &paints, 8);
    std::memcpy(p + n - 16, &paints, 8);
    std::memcpy(p + n - 8, &paints, 8);
  } else if (n >= 8) {
    std::memcpy(p, &paints, 8);
    std::memcpy(p + n - 8, &paints, 8);
  } else if (n >= 4) {
    std::memcpy(p, &paints, 4);
    std::memcpy(p + n - 4, &paints, 4);
  } else {
    p[0] = paint;
    p[n / 2] = paint;
    p[n - 1] = paint;
  }
}

// A run of the paint colour, any length (1 or more).
inline void FillRun(SimdLevel level, uint8_t* p, size_t n, uint8_t paint) {
  if (n - 1 < 32) {  // 1 to 32
    FillShortRun(p, n, paint);
    return;
  }
  FillWide(level, p, n, paint);
}

}  // namespace karvellon
