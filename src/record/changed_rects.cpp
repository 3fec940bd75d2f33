#include "record/changed_rects.hpp"

#include <algorithm>
#include <cstring>

namespace karvellon {

namespace {

// Changes this far apart along a row's neighbours still share a rectangle: one rectangle
// costs more to send than a few pixels more in it.
constexpr int kJoinGap = 32;

}  // namespace

std::vector<PictureRect> ChangedRects(std::span<const uint8_t> now, std::span<const uint8_t> shown,
                                      int width, int height) {
  std::vector<PictureRect> rects;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (width <= 0 || height <= 0 || now.size() != pixels || shown.size() != pixels) return rects;
  // Most frames change nothing: one comparison of the whole picture says so fastest.
  if (std::memcmp(now.data(), shown.data(), pixels) == 0) return rects;
  const auto rowBytes = static_cast<size_t>(width);
  PictureRect open{};
  bool isOpen = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = now.data() + static_cast<size_t>(y) * rowBytes;
    const uint8_t* b = shown.data() + static_cast<size_t>(y) * rowBytes;
    if (std::memcmp(a, b, rowBytes) == 0) {
      if (isOpen) rects.push_back(open);
      isOpen = false;
      continue;
    }
    int left = 0;
    while (a[left] == b[left]) ++left;
    int right = width - 1;
    while (a[right] == b[right]) --right;
    if (isOpen && left <= open.x + open.w + kJoinGap && right >= open.x - kJoinGap) {
      const int x0 = std::min(open.x, left);
      const int x1 = std::max(open.x + open.w - 1, right);
      open.x = x0;
      open.w = x1 - x0 + 1;
      ++open.h;
      continue;
    }
    if (isOpen) rects.push_back(open);
    open = PictureRect{left, y, right - left + 1, 1};
    isOpen = true;
  }
  if (isOpen) rects.push_back(open);
  return rects;
}

PictureRect Bounds(std::span<const PictureRect> rects) {
  if (rects.empty()) return {};
  int left = rects.front().x;
  int top = rects.front().y;
  int right = left + rects.front().w;
  int bottom = top + rects.front().h;
  for (const PictureRect& r : rects) {
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.x + r.w);
    bottom = std::max(bottom, r.y + r.h);
  }
  return PictureRect{left, top, right - left, bottom - top};
}

}  // namespace karvellon
