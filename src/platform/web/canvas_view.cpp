#include "platform/web/canvas_view.hpp"

#include <algorithm>
#include <cstring>

#include "platform/web/canvas_colours.hpp"
#include "platform/web/page_calls.hpp"
#include "record/changed_rects.hpp"

namespace karvellon {

CanvasView::CanvasView() = default;

namespace {

// Changed rectangles this close (rows) are sent as one band: fewer calls into the page, each
// still far smaller than all the rows from the first change to the last.
constexpr int kBandGap = 8;

}  // namespace

bool CanvasView::Show(std::span<const uint8_t> pixels, bool all) {
  // Made at the first picture rather than with the host, whose making is then short.
  if (shown_.empty()) {
    shown_.assign(kScreenPixels, 0);
    rgba_.assign(kScreenPixels, kPaletteRgba[0]);
  }
  if (pixels.size() != shown_.size()) return false;
  std::vector<PictureRect> bands;
  if (!all && sentOnce_) {
    for (const PictureRect& rect : ChangedRects(pixels, shown_)) {
      if (!bands.empty() && rect.y - (bands.back().y + bands.back().h) <= kBandGap) {
        PictureRect& band = bands.back();
        const int right = std::max(band.x + band.w, rect.x + rect.w);
        band.x = std::min(band.x, rect.x);
        band.w = right - band.x;
        band.h = rect.y + rect.h - band.y;
      } else {
        bands.push_back(rect);
      }
    }
    if (bands.empty()) return false;
  } else {
    bands.push_back({0, 0, kScreenWidth, kScreenHeight});
  }
  for (const PictureRect& band : bands) {
    for (int y = band.y; y < band.y + band.h; ++y) {
      const size_t row = static_cast<size_t>(y) * kScreenWidth;
      // rgba_ holds the colours of shown_ throughout: only pixels that changed need one.
      for (size_t i = row + band.x; i < row + band.x + band.w; ++i) {
        if (pixels[i] == shown_[i]) continue;
        shown_[i] = pixels[i];
        rgba_[i] = kPaletteRgba[pixels[i] & 0x0F];
      }
    }
    karvellon_canvas_put(rgba_.data() + static_cast<size_t>(band.y) * kScreenWidth, band.y, band.h,
                         band.x, band.w);
  }
  sentOnce_ = true;
  return true;
}

bool CanvasView::Differs(std::span<const uint8_t> pixels) const {
  return !sentOnce_ || pixels.size() != shown_.size() ||
         std::memcmp(pixels.data(), shown_.data(), shown_.size()) != 0;
}

}  // namespace karvellon
