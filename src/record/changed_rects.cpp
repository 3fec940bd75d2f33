#include "record/changed_rects.hpp"

#include <algorithm>
#include <cstring>

namespace karvellon {

namespace {

// Changes this far apart along a row's neighbours still share a rectangle: one rectangle
// costs more to send than a few pixels more in it.
constexpr int kJoinGap = 32;

uint64_t Eight(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The first place where the `n` bytes of `a` and `b` differ, eight bytes at a time; n if none.
int FirstDifference(const uint8_t* a, const uint8_t* b, int n) {
  int i = 0;
  while (i + 8 <= n && Eight(a + i) == Eight(b + i)) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The last place where they differ, from the end; -1 if none.
int LastDifference(const uint8_t* a, const uint8_t* b, int n) {
  int i = n;
  while (i >= 8 && Eight(a + i - 8) == Eight(b + i - 8)) i -= 8;
  while (i > 0 && a[i - 1] == b[i - 1]) --i;
  return i - 1;
}

}  // namespace

std::vector<PictureRect> ChangedRects(std::span<const uint8_t> now, std::span<const uint8_t> shown,
                                      int width, int height) {
  std::vector<PictureRect> rects;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (width <= 0 || height <= 0 || now.size() != pixels || shown.size() != pixels) return rects;
  const auto rowBytes = static_cast<size_t>(width);
  const auto rowOf = [&](std::span<const uint8_t> picture, int y) {
    return picture.data() + static_cast<size_t>(y) * rowBytes;
  };
  const auto same = [&](int y) {
    return std::memcmp(rowOf(now, y), rowOf(shown, y), rowBytes) == 0;
  };
  // Only the rows from the first changed one to the last are looked at one by one; each row is
  // compared once, and a picture that did not change costs one pass over it.
  int top = 0;
  while (top < height && same(top)) ++top;
  if (top == height) return rects;
  int bottom = height - 1;
  while (bottom > top && same(bottom)) --bottom;
  PictureRect open{};
  bool isOpen = false;
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* a = rowOf(now, y);
    const uint8_t* b = rowOf(shown, y);
    const int left = FirstDifference(a, b, width);
    if (left == width) {
      if (isOpen) rects.push_back(open);
      isOpen = false;
      continue;
    }
    const int right = LastDifference(a, b, width);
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
