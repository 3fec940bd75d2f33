/*
 * Converts palette indices to planar YUV by table lookup, so the floating-point colour formula
 * runs just once for each palette entry. ToYuv420 fetches the shared tables, writes the luma, then
 * picks a chroma routine by whether the scale is odd or even. Luma and even-scale chroma copy
 * rounded entries; odd-scale chroma averages the unrounded ones. The caller owns the planes, which
 * must be large enough for the scaled picture.
 */
#include "record/video/video_colours.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/host.hpp"

namespace karvellon {

namespace {

// BT.709's weights of red and blue in the luma.
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;

struct ExactYuv {
  double y, u, v;
};

// Limited range: luma 16 to 235, chroma 16 to 240 about 128.
ExactYuv Exact(Rgb colour) {
  // The three weights add up to 1, so a grey has luma equal to its blue and red, and both chroma
  // values come out at 128. Pure blue has luma 0.0722 * 255, which makes u = 128 + 112 = 240, the
  // top of the range.
  const double luma = kKr * colour.r + (1 - kKr - kKb) * colour.g + kKb * colour.b;
  return {16 + 219 * luma / 255, 128 + 112 * (colour.b - luma) / ((1 - kKb) * 255),
          128 + 112 * (colour.r - luma) / ((1 - kKr) * 255)};
}

// The cast does not clamp. It relies on Exact and means of its results staying within 16 to 240.
uint8_t Rounded(double value) {
  return static_cast<uint8_t>(std::lround(value));
}

struct Tables {
  std::array<YuvColour, 16> rounded;
  std::array<ExactYuv, 16> exact;
};

// Built on the first call and only read afterwards; the language makes that first initialisation
// happen once even with several threads.
const Tables& TheTables() {
  static const Tables tables = [] {
    Tables t{};
    for (int i = 0; i < 16; ++i) {
      t.exact[i] = Exact(kDefaultPalette[i]);
      t.rounded[i] = {Rounded(t.exact[i].y), Rounded(t.exact[i].u), Rounded(t.exact[i].v)};
    }
    return t;
  }();
  return tables;
}

void LumaRows(std::span<const uint8_t> pixels, std::span<const bool> changed, int scale,
              const YuvPlanes& out, const Tables& tables) {
  for (int y = 0; y < kScreenHeight; ++y) {
    if (!changed[y]) continue;
    const uint8_t* in = pixels.data() + static_cast<size_t>(y) * kScreenWidth;
    // Rows are found by stride, which may exceed the picture's width; padding bytes are not
    // written.
    uint8_t* first = out.data[0] + static_cast<ptrdiff_t>(y) * scale * out.stride[0];
    uint8_t* at = first;
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t luma = tables.rounded[in[x] & 15].y;
      for (int i = 0; i < scale; ++i) *at++ = luma;
    }
    // The first video row is already filled, so scale 1 copies nothing here.
    for (int i = 1; i < scale; ++i)
      std::copy(first, at, first + static_cast<ptrdiff_t>(i) * out.stride[0]);
  }
}

// Even scales: each chroma sample lies inside one screen pixel.
void ChromaRowsEven(std::span<const uint8_t> pixels, std::span<const bool> changed, int scale,
                    const YuvPlanes& out, const Tables& tables) {
  const int half = scale / 2;
  for (int y = 0; y < kScreenHeight; ++y) {
    if (!changed[y]) continue;
    const uint8_t* in = pixels.data() + static_cast<size_t>(y) * kScreenWidth;
    for (int plane = 1; plane <= 2; ++plane) {
      uint8_t* first = out.data[plane] + static_cast<ptrdiff_t>(y) * half * out.stride[plane];
      uint8_t* at = first;
      for (int x = 0; x < kScreenWidth; ++x) {
        const YuvColour& colour = tables.rounded[in[x] & 15];
        const uint8_t value = plane == 1 ? colour.u : colour.v;
        for (int i = 0; i < half; ++i) *at++ = value;
      }
      for (int i = 1; i < half; ++i)
        std::copy(first, at, first + static_cast<ptrdiff_t>(i) * out.stride[plane]);
    }
  }
}

// Odd scales: a chroma sample's 2 x 2 video pixels may fall in up to four screen pixels.
void ChromaRowsOdd(std::span<const uint8_t> pixels, std::span<const bool> changed, int scale,
                   const YuvPlanes& out, const Tables& tables) {
  const int width = kScreenWidth * scale / 2;
  const int height = kScreenHeight * scale / 2;
  for (int cy = 0; cy < height; ++cy) {
    // At scale 3, chroma row 1 covers video rows 2 and 3, which lie in screen rows 0 and 1.
    const int top = 2 * cy / scale;
    const int bottom = (2 * cy + 1) / scale;
    // One changed row is enough to redo the sample row, and both are then read, so `pixels` must
    // hold valid unchanged rows too.
    if (!changed[top] && !changed[bottom]) continue;
    const uint8_t* rows[2] = {pixels.data() + static_cast<size_t>(top) * kScreenWidth,
                              pixels.data() + static_cast<size_t>(bottom) * kScreenWidth};
    uint8_t* u = out.data[1] + static_cast<ptrdiff_t>(cy) * out.stride[1];
    uint8_t* v = out.data[2] + static_cast<ptrdiff_t>(cy) * out.stride[2];
    for (int cx = 0; cx < width; ++cx) {
      const int left = 2 * cx / scale;
      const int right = (2 * cx + 1) / scale;
      double sumU = 0;
      double sumV = 0;
      // When left equals right, or top equals bottom, the same pixel is added again, so there are
      // four terms and each pixel is weighted by the area it covers.
      for (const uint8_t* row : rows)
        for (const int x : {left, right}) {
          const ExactYuv& colour = tables.exact[row[x] & 15];
          sumU += colour.u;
          sumV += colour.v;
        }
      u[cx] = Rounded(sumU / 4);
      v[cx] = Rounded(sumV / 4);
    }
  }
}

}  // namespace

std::array<YuvColour, 16> PaletteInYuv() {
  return TheTables().rounded;
}

void ToYuv420(std::span<const uint8_t> pixels, std::span<const bool> changed, int scale,
              const YuvPlanes& out) {
  const Tables& tables = TheTables();
  LumaRows(pixels, changed, scale, out, tables);
  if (scale % 2 == 0) {
    ChromaRowsEven(pixels, changed, scale, out, tables);
  } else {
    ChromaRowsOdd(pixels, changed, scale, out, tables);
  }
}

}  // namespace karvellon
