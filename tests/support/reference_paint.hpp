// The flood paint as it was first written, one queue entry per row: the reference for the
// order in which rows get painted (a viewer, and every recording, sees the picture between
// runs), for the pixels it leaves and for the pixels it writes. Slow and plain on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "machine/surface.hpp"

namespace karvellon::testing {

// FNV-1a over the rows of a box (left, top, right, bottom) of a picture.
inline uint64_t BoxDigest(std::span<const uint8_t> pixels, const std::array<int, 4>& box) {
  uint64_t digest = 14695981039346656037u;
  for (int y = box[1]; y <= box[3]; ++y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * kScreenWidth;
    for (int x = box[0]; x <= box[2]; ++x) digest = (digest ^ row[x]) * 1099511628211u;
  }
  return digest;
}

class ReferencePaint {
 public:
  explicit ReferencePaint(std::vector<uint8_t> pixels) : pixels_(std::move(pixels)) {}

  // A digest of the picture after each run, over the box (left, top)-(right, bottom).
  std::vector<uint64_t> Paint(int x, int y, uint8_t paint, uint8_t border, int left, int top,
                              int right, int bottom) {
    box_ = {left, top, right, bottom};
    digests_ = true;
    Flood(x, y, paint, border);
    return std::move(seen_);
  }
  // The same without the digests, for the picture and the pixels written alone.
  void Paint(int x, int y, uint8_t paint, uint8_t border) {
    digests_ = false;
    Flood(x, y, paint, border);
  }
  // The picture once painted, and the pixels the runs wrote (each as often as written).
  const std::vector<uint8_t>& Picture() const { return pixels_; }
  int64_t Written() const { return written_; }

 private:
  struct Item {
    int y, first, length, direction;
  };
  struct Run {
    int end;
    bool changed;
  };
  void Flood(int x, int y, uint8_t paint, uint8_t border) {
    paint_ = paint;
    border_ = border;
    if (At(x, y) == border) return;
    const int end = Right(y, x).end;
    const int start = Left(y, x - 1).end;
    queue_.push_back({y, start, end - start + 1, +1});
    Entry(Item{y, start, end - start + 1, -1});
    while (!queue_.empty()) {
      const Item item = queue_.front();
      queue_.pop_front();
      Entry(item);
    }
  }
  uint8_t& At(int x, int y) { return pixels_[static_cast<size_t>(y) * kScreenWidth + x]; }
  void Seen(int pixels) {
    written_ += pixels;
    if (pixels != 0 && digests_) seen_.push_back(BoxDigest(pixels_, box_));
  }
  Run Right(int y, int x) {
    int end = x;
    bool changed = false;
    for (; end < kScreenWidth && At(end, y) != border_; ++end) {
      changed = changed || At(end, y) != paint_;
      At(end, y) = paint_;
    }
    Seen(end - x);
    return {end - 1, changed};
  }
  Run Left(int y, int x) {
    int left = x;
    bool changed = false;
    for (; left >= 0 && At(left, y) != border_; --left) {
      changed = changed || At(left, y) != paint_;
      At(left, y) = paint_;
    }
    Seen(x - left);
    return {left + 1, changed};
  }
  void Entry(const Item& item) {
    const int y = item.y + item.direction;
    if (y < 0 || y >= kScreenHeight) return;
    const int first = item.first;
    const int last = first + item.length - 1;
    int x = first;
    while (x <= last && At(x, y) == border_) ++x;
    if (x > last) return;
    const Run rightward = Right(y, x);
    Run leftward{x, false};
    if (x == first) leftward = Left(y, first - 1);
    if (first - leftward.end >= 2 && leftward.changed)
      queue_.push_back({y, leftward.end, first - leftward.end, -item.direction});
    if (rightward.changed || leftward.changed)
      queue_.push_back({y, leftward.end, rightward.end - leftward.end + 1, item.direction});
    int lastEnd = rightward.end;
    x = rightward.end + 2;
    while (x <= last) {
      if (At(x, y) == border_) {
        ++x;
        continue;
      }
      const Run run = Right(y, x);
      if (run.changed) queue_.push_back({y, x, run.end - x + 1, item.direction});
      lastEnd = run.end;
      x = run.end + 2;
    }
    if (lastEnd >= last + 2) queue_.push_back({y, last + 2, lastEnd - last - 1, -item.direction});
  }

  std::vector<uint8_t> pixels_;
  std::array<int, 4> box_{};
  bool digests_ = false;
  uint8_t paint_ = 0;
  uint8_t border_ = 0;
  std::deque<Item> queue_;
  std::vector<uint64_t> seen_;
  int64_t written_ = 0;
};

}  // namespace karvellon::testing
