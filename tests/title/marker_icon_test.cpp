#include "title/marker_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace karvellon {
namespace {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

Rgba PixelAt(const IconPicture& icon, int x, int y) {
  const size_t i = 4 * (static_cast<size_t>(y) * icon.size + x);
  return {icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]};
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 170, 255};
constexpr Rgba kDarkGrey{85, 85, 85, 255};
constexpr Rgba kLightGrey{170, 170, 170, 255};

class MarkerIconTest : public ::testing::TestWithParam<int> {};

// At every installed size: a square, transparent round the marker, the marker centred with a
// margin, in the marker's own colours: its outline and roof dark grey, its body blue, its
// screens black and opaque.
TEST_P(MarkerIconTest, IsTheMarkerCentredInItsColours) {
  const int size = GetParam();
  const IconPicture icon = DrawMarkerIcon(size);
  ASSERT_EQ(icon.size, size);
  ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(size) * size * 4);

  int left = size, top = size, right = -1, bottom = -1;
  int blue = 0, grey = 0, black = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Rgba p = PixelAt(icon, x, y);
      if (p.a == 0) continue;
      ASSERT_TRUE(p == kBlack || p == kBlue || p == kDarkGrey) << "at " << x << "," << y;
      blue += p == kBlue;
      grey += p == kDarkGrey;
      black += p == kBlack;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GT(blue, black) << "the body is painted";
  EXPECT_GT(grey, 0);
  EXPECT_GT(black, 0) << "the screens stay opaque";

  const int margin = std::max(1, size / 16);
  EXPECT_GE(left, margin);
  EXPECT_GE(top, margin);
  EXPECT_LT(right, size - margin);
  EXPECT_LT(bottom, size - margin);
  EXPECT_LE(std::abs(left - (size - 1 - right)), 1) << "centred across";
  EXPECT_LE(std::abs(top - (size - 1 - bottom)), 1) << "centred down";
  // Wider than tall, as the marker is: 25 units by 12.
  EXPECT_GT(right - left, 2 * (bottom - top) - 2);
  // The larger sizes use the room they have.
  EXPECT_GT(right - left + 1, size * 2 / 3);
}

INSTANTIATE_TEST_SUITE_P(InstalledSizes, MarkerIconTest, ::testing::Values(32, 48, 64, 128, 256));

// At 32 pixels the marker is drawn at the show's own scale, a pixel a unit: 21 + 2 + 2 units
// across and 10 + 2 up make 26 x 13 pixels, the roof's corners stepping in one pixel a row.
TEST(MarkerIcon, At32PixelsIsTheShowsMarker) {
  const IconPicture icon = DrawMarkerIcon(32);
  int left = 32, top = 32, right = -1, bottom = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (PixelAt(icon, x, y).a == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(right - left + 1, 26);
  EXPECT_EQ(bottom - top + 1, 13);
  EXPECT_EQ(PixelAt(icon, left, top).a, 0) << "the roof's corner is cut";
  EXPECT_EQ(PixelAt(icon, left + 2, top), kDarkGrey);
  EXPECT_EQ(PixelAt(icon, left, bottom), kDarkGrey);
  EXPECT_EQ(PixelAt(icon, right, bottom), kDarkGrey);
}

TEST(MarkerIcon, RefusesSizesOutsideItsRange) {
  EXPECT_THROW(DrawMarkerIcon(31), std::invalid_argument);
  EXPECT_THROW(DrawMarkerIcon(513), std::invalid_argument);
  EXPECT_THROW(DrawMaskableMarkerIcon(63), std::invalid_argument);
  EXPECT_THROW(DrawMaskableMarkerIcon(513), std::invalid_argument);
  EXPECT_THROW(DrawPlatedMarkerIcon(63), std::invalid_argument);
  EXPECT_THROW(DrawPlatedMarkerIcon(513), std::invalid_argument);
}

// The web app's icons: a light plate with rounded corners under the marker, so that the dark
// marker shows on a dark launcher. The corners are transparent, the edges' middles and the
// ground round the marker light grey, and the marker keeps its colours.
TEST(MarkerIcon, PlatedShowsTheMarkerOnALightPlate) {
  for (const int size : {192, 512}) {
    const IconPicture icon = DrawPlatedMarkerIcon(size);
    ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(size) * size * 4);
    for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
      EXPECT_EQ(PixelAt(icon, x, y).a, 0) << size << ": corner " << x << "," << y;
    for (const auto& [x, y] : {std::pair{size / 2, 0},
                               {0, size / 2},
                               {size - 1, size / 2},
                               {size / 2, size - 1},
                               {size / 2, size / 8}})
      EXPECT_EQ(PixelAt(icon, x, y), kLightGrey) << size << ": at " << x << "," << y;
    int blue = 0, grey = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        blue += PixelAt(icon, x, y) == kBlue;
        grey += PixelAt(icon, x, y) == kDarkGrey;
      }
    }
    EXPECT_GT(blue, size * size / 10) << size << ": the marker is there, painted";
    EXPECT_GT(grey, 0) << size;
  }
}

// A launcher may cut the icon to any shape that holds the centred circle of 80 % of its width:
// the whole square is opaque, and everything but the light grey ground lies in that circle, the
// marker's own pixels as the plain icon has them.
TEST(MarkerIcon, MaskableKeepsTheMarkerInTheSafeZone) {
  for (const int size : {192, 512}) {
    const IconPicture icon = DrawMaskableMarkerIcon(size);
    ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(size) * size * 4);
    int blue = 0, outside = 0, transparent = 0;
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const Rgba p = PixelAt(icon, x, y);
        transparent += p.a != 255;
        blue += p == kBlue;
        if (p == kLightGrey) continue;
        const double dx = x - centre, dy = y - centre;
        outside += dx * dx + dy * dy > 0.16 * size * size;
      }
    }
    EXPECT_EQ(transparent, 0) << size;
    EXPECT_EQ(outside, 0) << size << ": marker pixels outside the safe zone";
    EXPECT_GT(blue, size * size / 40) << size << ": the marker is there, painted";
  }
}

}  // namespace
}  // namespace karvellon
