#include "title/marker_icon.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "machine/clock.hpp"
#include "machine/macro.hpp"
#include "machine/surface.hpp"
#include "title/state.hpp"

namespace karvellon {

namespace {

constexpr int kMinSize = 32;
constexpr int kMaxSize = 512;

struct Drawn {
  std::vector<uint8_t> pixels;                                            // the whole screen
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;  // inclusive bounds
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The marker at macro scale `scale` on a fresh surface. It reaches right and up from where it
// starts, so it starts near the bottom left to have room at every scale an icon uses.
Drawn DrawAt(int scale) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  MacroLanguage macro(surface);
  surface.EnterGraphicsMode();
  std::string start = "S";
  start += std::to_string(scale);
  start += "BM40,440";
  macro.RunMacro(start);
  macro.RunMacro(kMarkerIcon);
  Drawn drawn;
  drawn.pixels.assign(surface.Pixels().begin(), surface.Pixels().end());
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (drawn.pixels[static_cast<size_t>(y) * kScreenWidth + x] == kBackground) continue;
      drawn.left = std::min(drawn.left, x);
      drawn.right = std::max(drawn.right, x);
      drawn.top = std::min(drawn.top, y);
      drawn.bottom = std::max(drawn.bottom, y);
    }
  }
  return drawn;
}

}  // namespace

IconPicture DrawMarkerIcon(int size) {
  if (size < kMinSize || size > kMaxSize) {
    throw std::invalid_argument("icon size " + std::to_string(size) + " is not in 32 to 512");
  }
  const int room = size - 2 * std::max(1, size / 16);
  // The marker is about 25 units wide; a unit is scale / 4 pixels. Even scales only: at odd
  // ones the rounding of its odd lengths puts its paint points on its own outline.
  Drawn drawn;
  for (int scale = (4 * room / 25 + 2) & ~1; scale >= 4; scale -= 2) {
    drawn = DrawAt(scale);
    if (drawn.Width() <= room && drawn.Height() <= room) break;
  }

  // The marker centred on a square of background.
  std::vector<uint8_t> square(static_cast<size_t>(size) * size, kBackground);
  const int dx = (size - drawn.Width()) / 2 - drawn.left;
  const int dy = (size - drawn.Height()) / 2 - drawn.top;
  for (int y = drawn.top; y <= drawn.bottom; ++y) {
    for (int x = drawn.left; x <= drawn.right; ++x) {
      square[static_cast<size_t>(y + dy) * size + (x + dx)] =
          drawn.pixels[static_cast<size_t>(y) * kScreenWidth + x];
    }
  }

  // Background reachable from the edge is the surroundings, made transparent; background the
  // marker encloses (its screens) is part of the picture.
  std::vector<bool> outside(square.size(), false);
  std::vector<int> pending;
  auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    const size_t i = static_cast<size_t>(y) * size + x;
    if (outside[i] || square[i] != kBackground) return;
    outside[i] = true;
    pending.push_back(static_cast<int>(i));
  };
  for (int i = 0; i < size; ++i) {
    reach(i, 0);
    reach(i, size - 1);
    reach(0, i);
    reach(size - 1, i);
  }
  while (!pending.empty()) {
    const int i = pending.back();
    pending.pop_back();
    const int x = i % size, y = i / size;
    reach(x + 1, y);
    reach(x - 1, y);
    reach(x, y + 1);
    reach(x, y - 1);
  }

  IconPicture icon;
  icon.size = size;
  icon.rgba.resize(square.size() * 4);
  for (size_t i = 0; i < square.size(); ++i) {
    const Rgb& colour = kDefaultPalette[square[i] & 0x0F];
    icon.rgba[4 * i] = colour.r;
    icon.rgba[4 * i + 1] = colour.g;
    icon.rgba[4 * i + 2] = colour.b;
    icon.rgba[4 * i + 3] = outside[i] ? 0 : 255;
  }
  return icon;
}

namespace {

// The plate under the web app's icons: light grey, so that the dark marker stands out on a
// dark launcher as well as on a light one.
constexpr uint8_t kPlate = 7;

// `marker` centred on an opaque square of `size` in palette colour `ground`; with `corner`,
// the square's corners rounded to that radius and transparent outside it.
IconPicture OnGround(const IconPicture& marker, int size, uint8_t ground, int corner) {
  IconPicture icon;
  icon.size = size;
  icon.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  const Rgb& colour = kDefaultPalette[ground & 0x0F];
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // How far the pixel's centre lies past the rounded corner's centre, on each axis.
      const double dx = std::max(0.0, std::abs(x + 0.5 - size / 2.0) - (size / 2.0 - corner));
      const double dy = std::max(0.0, std::abs(y + 0.5 - size / 2.0) - (size / 2.0 - corner));
      if (dx * dx + dy * dy > static_cast<double>(corner) * corner) continue;
      const size_t i = 4 * (static_cast<size_t>(y) * size + x);
      icon.rgba[i] = colour.r;
      icon.rgba[i + 1] = colour.g;
      icon.rgba[i + 2] = colour.b;
      icon.rgba[i + 3] = 255;
    }
  }
  const int offset = (size - marker.size) / 2;
  for (int y = 0; y < marker.size; ++y) {
    for (int x = 0; x < marker.size; ++x) {
      const size_t from = 4 * (static_cast<size_t>(y) * marker.size + x);
      if (marker.rgba[from + 3] == 0) continue;
      const size_t to = 4 * (static_cast<size_t>(y + offset) * size + (x + offset));
      std::copy_n(marker.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  icon.rgba.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return icon;
}

}  // namespace

IconPicture DrawPlatedMarkerIcon(int size) {
  if (size < 2 * kMinSize || size > kMaxSize) {
    throw std::invalid_argument("plated icon size " + std::to_string(size) +
                                " is not in 64 to 512");
  }
  return OnGround(DrawMarkerIcon(size * 3 / 4), size, kPlate, size / 6);
}

IconPicture DrawMaskableMarkerIcon(int size) {
  if (size < 2 * kMinSize || size > kMaxSize) {
    throw std::invalid_argument("maskable icon size " + std::to_string(size) +
                                " is not in 64 to 512");
  }
  // The marker's square of 56 % of the width has its corners at 0.4 of the width from the
  // centre, on the safe zone's edge.
  return OnGround(DrawMarkerIcon(std::max(kMinSize, size * 14 / 25)), size, kPlate, 0);
}

}  // namespace karvellon
