#include "platform/web/canvas_view.hpp"

#include <cstring>

#include "platform/web/canvas_colours.hpp"
#include "platform/web/page_calls.hpp"

namespace karvellon {

CanvasView::CanvasView() : shown_(kScreenPixels, 0), rgba_(kScreenPixels, kPaletteRgba[0]) {}

bool CanvasView::Show(std::span<const uint8_t> pixels, bool all) {
  if (pixels.size() != shown_.size()) return false;
  int first = 0;
  int last = kScreenHeight - 1;
  if (!all && sentOnce_) {
    const auto rowChanged = [&](int y) {
      const size_t at = static_cast<size_t>(y) * kScreenWidth;
      return std::memcmp(pixels.data() + at, shown_.data() + at, kScreenWidth) != 0;
    };
    while (first <= last && !rowChanged(first)) ++first;
    if (first > last) return false;
    while (!rowChanged(last)) --last;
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
