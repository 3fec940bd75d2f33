#include "record/video/video_colours.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/host.hpp"

namespace karvellon {
namespace {

// Back from limited-range BT.709 to 8-bit RGB, as a player does.
Rgb Shown(YuvColour c) {
  const double y = (c.y - 16) * 255.0 / 219;
  const double u = (c.u - 128) * 255.0 / 224;
  const double v = (c.v - 128) * 255.0 / 224;
  const auto clamp = [](double x) {
    return static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, x))));
  };
  return {clamp(y + 1.5748 * v), clamp(y - 0.18732 * u - 0.46812 * v), clamp(y + 1.8556 * u)};
}

TEST(PaletteInYuv, EveryColourComesBackWithinARoundingStep) {
  const std::array<YuvColour, 16> table = PaletteInYuv();
  for (int i = 0; i < 16; ++i) {
    const Rgb back = Shown(table[i]);
    EXPECT_NEAR(back.r, kDefaultPalette[i].r, 2) << i;
    EXPECT_NEAR(back.g, kDefaultPalette[i].g, 2) << i;
    EXPECT_NEAR(back.b, kDefaultPalette[i].b, 2) << i;
  }
  // The greys have no colour, and black and white sit at the ends of the limited range.
  const struct {
    int index;
    int y;
  } greys[] = {{0, 16}, {8, 89}, {7, 162}, {15, 235}};
  for (const auto& g : greys) {
    EXPECT_EQ(table[g.index].y, g.y) << g.index;
    EXPECT_EQ(table[g.index].u, 128) << g.index;
    EXPECT_EQ(table[g.index].v, 128) << g.index;
  }
}

struct Picture {
  int scale;
  std::vector<uint8_t> y, u, v;
  explicit Picture(int s)
      : scale(s),
        y(static_cast<size_t>(kScreenPixels) * s * s, 0xee),
        u(static_cast<size_t>(kScreenPixels) * s * s / 4, 0xee),
        v(static_cast<size_t>(kScreenPixels) * s * s / 4, 0xee) {}
  int Width() const { return kScreenWidth * scale; }
  YuvPlanes Planes() {
    return {{y.data(), u.data(), v.data()}, {Width(), Width() / 2, Width() / 2}};
  }
  uint8_t Y(int x, int yy) const { return y[static_cast<size_t>(yy) * Width() + x]; }
  uint8_t U(int x, int yy) const { return u[static_cast<size_t>(yy) * (Width() / 2) + x]; }
  uint8_t V(int x, int yy) const { return v[static_cast<size_t>(yy) * (Width() / 2) + x]; }
};

// A few pixels of every colour on black, at odd and even places.
std::vector<uint8_t> Dots() {
  std::vector<uint8_t> pixels(kScreenPixels, 0);
  for (int i = 0; i < 16; ++i)
    pixels[static_cast<size_t>(100 + i) * kScreenWidth + 3 * i] = static_cast<uint8_t>(i);
  return pixels;
}

constexpr std::array<bool, kScreenHeight> AllRows() {
  std::array<bool, kScreenHeight> rows{};
  rows.fill(true);
  return rows;
}

TEST(ToYuv420, EvenScalesGiveEachSampleItsScreenPixelsColour) {
  const std::array<YuvColour, 16> table = PaletteInYuv();
  const std::vector<uint8_t> pixels = Dots();
  for (const int scale : {2, 4}) {
    Picture out(scale);
    ToYuv420(pixels, AllRows(), scale, out.Planes());
    int wrong = 0;
    for (int yy = 0; yy < kScreenHeight * scale; ++yy)
      for (int x = 0; x < out.Width(); ++x) {
        const uint8_t index = pixels[static_cast<size_t>(yy / scale) * kScreenWidth + x / scale];
        wrong += out.Y(x, yy) != table[index].y;
        if (x % 2 == 0 && yy % 2 == 0)
          wrong += out.U(x / 2, yy / 2) != table[index].u || out.V(x / 2, yy / 2) != table[index].v;
      }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
  }
}

// At scales 1 and 3 a chroma sample may cover pixels of two colours: it is their mean.
TEST(ToYuv420, OddScalesMixTheColoursASampleCovers) {
  const std::array<YuvColour, 16> table = PaletteInYuv();
  std::vector<uint8_t> pixels(kScreenPixels, 0);
  pixels[0] = 15;  // white at (0, 0) and (1, 1), black around
  pixels[kScreenWidth + 1] = 15;
  const struct {
    int scale, x, y;
    uint8_t luma, u;
  } cases[] = {
      // Scale 1: the sample at (0, 0) covers two white and two black pixels, both grey.
      {1, 0, 0, table[15].y, 128},
      {1, 1, 0, table[0].y, 128},
      // Scale 3: video pixel 2 is still screen pixel 0, video pixel 3 screen pixel 1.
      {3, 2, 0, table[15].y, 128},
      {3, 3, 0, table[0].y, 128},
  };
  for (const auto& c : cases) {
    Picture out(c.scale);
    ToYuv420(pixels, AllRows(), c.scale, out.Planes());
    EXPECT_EQ(out.Y(c.x, c.y), c.luma) << "scale " << c.scale << " x " << c.x;
    EXPECT_EQ(out.U(c.x / 2, c.y / 2), c.u) << "scale " << c.scale << " x " << c.x;
  }
  // A sample half blue (1), half black: the mean of their chroma, rounded once.
  std::vector<uint8_t> blue(kScreenPixels, 0);
  blue[0] = blue[kScreenWidth] = 1;
  Picture out(1);
  ToYuv420(blue, AllRows(), 1, out.Planes());
  EXPECT_EQ(out.U(0, 0), 165);  // (202.67 + 128) / 2
  EXPECT_EQ(out.V(0, 0), 125);  // (121.15 + 128) / 2
}

TEST(ToYuv420, RowsNotMarkedAreLeftAsTheyWere) {
  std::vector<uint8_t> pixels(kScreenPixels, 15);
  for (const int scale : {1, 2, 3}) {
    Picture out(scale);
    std::array<bool, kScreenHeight> rows{};
    rows[10] = true;
    ToYuv420(pixels, rows, scale, out.Planes());
    for (int yy = 0; yy < kScreenHeight * scale; ++yy) {
      const bool inside = yy / scale == 10;
      EXPECT_EQ(out.Y(5, yy), inside ? 235 : 0xee) << "scale " << scale << " row " << yy;
    }
  }
}

}  // namespace
}  // namespace karvellon
