// The surface's stroke, defined in line for the macro language's moves, which draw most of the
// picture's strokes: a level or upright one is a run or a column of pixels, less work than a
// call. Only the surface's own files, the macro language and their tests include it.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "machine/costs.hpp"
#include "machine/surface.hpp"
#include "machine/surface_runs.hpp"

namespace karvellon {

inline void DrawingSurface::Stroke(Point from, Point to) {
  RequireGraphics();
  // Most strokes are solid, level or upright and wholly on the surface: drawn here as the line
  // would draw them (a run, or a column of pixels), without its general setup.
  constexpr auto kWide = static_cast<unsigned>(kClipRight - kClipLeft);
  constexpr auto kTall = static_cast<unsigned>(kClipBottom - kClipTop);
  if (lineStyle_ == 0xFFFF && static_cast<unsigned>(from.x - kClipLeft) <= kWide &&
      static_cast<unsigned>(to.x - kClipLeft) <= kWide &&
      static_cast<unsigned>(from.y - kClipTop) <= kTall &&
      static_cast<unsigned>(to.y - kClipTop) <= kTall) {
    if (from.y == to.y) {
      const int left = std::min(from.x, to.x);
      const int pixels = std::abs(to.x - from.x) + 1;
      uint8_t* const start = Row(from.y) + left;
      if (pixels <= 32) {
        FillShortRun(start, static_cast<size_t>(pixels), colour_);
      } else {
        FillRun(simd_, start, static_cast<size_t>(pixels), colour_);
      }
      clock_.Charge(pixels * kCosts.pixel);
      return;
    }
    if (from.x == to.x) {
      const uint8_t ink = colour_;
      const int top = std::min(from.y, to.y);
      const int pixels = std::abs(to.y - from.y) + 1;
      uint8_t* pixel = Row(top) + from.x;
      int i = 0;
      for (; i + 4 <= pixels; i += 4, pixel += 4 * kScreenWidth) {
        pixel[0] = ink;
        pixel[kScreenWidth] = ink;
        pixel[2 * kScreenWidth] = ink;
        pixel[3 * kScreenWidth] = ink;
      }
      for (; i < pixels; ++i, pixel += kScreenWidth) *pixel = ink;
      clock_.Charge(pixels * kCosts.pixel);
      return;
    }
  }
  Line(from, to);
}

}  // namespace karvellon
