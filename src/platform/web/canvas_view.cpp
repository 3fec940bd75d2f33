#include "platform/web/canvas_view.hpp"

#include "platform/web/canvas_colours.hpp"
#include "platform/web/page_calls.hpp"
#include "record/changed_rects.hpp"

namespace karvellon {

CanvasView::CanvasView() : shown_(kScreenPixels, 0), rgba_(kScreenPixels, kPaletteRgba[0]) {}

bool CanvasView::Show(std::span<const uint8_t> pixels, bool all) {
  if (pixels.size() != shown_.size()) return false;
  int first = 0;
  int last = kScreenHeight - 1;
  if (!all && sentOnce_) {
    // The page takes whole rows: from the first changed row to the last.
    const std::vector<PictureRect> changed = ChangedRects(pixels, shown_);
    if (changed.empty()) return false;
    first = changed.front().y;
    last = changed.back().y + changed.back().h - 1;
  }
  const size_t begin = static_cast<size_t>(first) * kScreenWidth;
  const size_t end = static_cast<size_t>(last + 1) * kScreenWidth;
  for (size_t i = begin; i < end; ++i) {
    shown_[i] = pixels[i];
    rgba_[i] = kPaletteRgba[pixels[i] & 0x0F];
  }
  karvellon_canvas_put(rgba_.data() + begin, first, last - first + 1);
  sentOnce_ = true;
  return true;
}

bool CanvasView::Differs(std::span<const uint8_t> pixels) const {
  return !sentOnce_ || pixels.size() != shown_.size() ||
         std::memcmp(pixels.data(), shown_.data(), shown_.size()) != 0;
}

}  // namespace karvellon
