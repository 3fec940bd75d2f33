// Pixel sets for exact-picture checks: what a surface shows in one colour, and the pixels of
// straight strokes to compare it with.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "machine/surface.hpp"

namespace karvellon::testing {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

// Every pixel of `colour` inside the inclusive rectangle (the whole screen by default).
inline PixelSet PixelsOfColour(const DrawingSurface& surface, int colour, int left = 0, int top = 0,
                               int right = kScreenWidth - 1, int bottom = kScreenHeight - 1) {
  PixelSet found;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (surface.At(x, y) == colour) found.emplace(x, y);
  return found;
}

// Every pixel that is not the background.
inline PixelSet LitPixels(const DrawingSurface& surface) {
  PixelSet found;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (surface.At(x, y) != 0) found.emplace(x, y);
  return found;
}

// A horizontal, vertical or 45-degree stroke, both ends included: the pixels are the same for
// any line rule.
inline void AddStroke(PixelSet& pixels, int x1, int y1, int x2, int y2) {
  const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  const int sx = (x2 > x1) - (x2 < x1);
  const int sy = (y2 > y1) - (y2 < y1);
  for (int i = 0; i <= steps; ++i) pixels.emplace(x1 + i * sx, y1 + i * sy);
}

inline PixelSet BoxOutline(int x1, int y1, int x2, int y2) {
  PixelSet pixels;
  AddStroke(pixels, x1, y1, x2, y1);
  AddStroke(pixels, x1, y2, x2, y2);
  AddStroke(pixels, x1, y1, x1, y2);
  AddStroke(pixels, x2, y1, x2, y2);
  return pixels;
}

}  // namespace karvellon::testing
