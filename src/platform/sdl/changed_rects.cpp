#include "platform/sdl/changed_rects.hpp"

#include <algorithm>
#include <cstring>

#include "core/host.hpp"

namespace karvellon {

namespace {

// Changes this far apart along a row's neighbours still share a rectangle: one rectangle
// costs more to send than a few pixels more in it.
constexpr int kJoinGap = 32;

}  // namespace

std::vector<PictureRect> ChangedRects(std::span<const uint8_t> now,
                                      std::span<const uint8_t> shown) {
  std::vector<PictureRect> rects;
  if (now.size() != kScreenPixels || shown.size() != kScreenPixels) return rects;
  // Most frames change nothing: one comparison of the whole picture says so fastest.
  if (std::memcmp(now.data(), shown.data(), kScreenPixels) == 0) return rects;
  PictureRect open{};
  bool isOpen = false;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* a = now.data() + static_cast<size_t>(y) * kScreenWidth;
    const uint8_t* b = shown.data() + static_cast<size_t>(y) * kScreenWidth;
    if (std::memcmp(a, b, kScreenWidth) == 0) {
      if (isOpen) rects.push_back(open);
      isOpen = false;
      continue;
    }
    int left = 0;
    while (a[left] == b[left]) ++left;
    int right = kScreenWidth - 1;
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

}  // namespace karvellon
