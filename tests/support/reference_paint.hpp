// The flood paint as it was first written, one queue entry per row: the reference for the
// order in which rows get painted (a viewer, and every recording, sees the picture between
// runs), for the pixels it leaves and for the pixels it writes. Slow and plain on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "machine/surface.hpp"

// A fuzz target defines this as what keeps the fuzzer's coverage out of the reference (which
// checks rather than is checked, and whose compare hooks on every pixel would cost most of a
// run's time).
#if !defined(KARVELLON_REFERENCE_CODE)
#define KARVELLON_REFERENCE_CODE
#endif

namespace karvellon::testing {

// A digest of the rows of a box (left, top, right, bottom) of a picture: FNV-1a over 8 pixels
// at a time, and the pixels left over one at a time.
KARVELLON_REFERENCE_CODE inline uint64_t BoxDigest(std::span<const uint8_t> pixels,
                                                   const std::array<int, 4>& box) {
  uint64_t digest = 14695981039346656037u;
  const int left = box[0], top = box[1], right = box[2], bottom = box[3];
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * kScreenWidth;
    int x = left;
    for (; x + 8 <= right + 1; x += 8) {
      uint64_t word;
      std::memcpy(&word, row + x, sizeof word);
      digest = (digest ^ word) * 1099511628211u;
    }
    for (; x <= right; ++x) digest = (digest ^ row[x]) * 1099511628211u;
  }
  return digest;
}

class ReferencePaint {
 public:
  explicit ReferencePaint(std::vector<uint8_t> pixels)
      : pixels_(std::move(pixels)), base_(pixels_.data()) {}
  ReferencePaint() = default;
  // Starts again on another picture, keeping the memory it has.
  KARVELLON_REFERENCE_CODE void Reset(std::span<const uint8_t> pixels) {
    pixels_.assign(pixels.begin(), pixels.end());
    base_ = pixels_.data();
    queue_.clear();
    seen_.clear();
    written_ = 0;
  }

  // A digest of the picture after each run, over the box (left, top)-(right, bottom).
  KARVELLON_REFERENCE_CODE std::vector<uint64_t> Paint(int x, int y, uint8_t paint, uint8_t border,
                                                       int left, int top, int right, int bottom) {
    box_ = {left, top, right, bottom};
    digests_ = true;
    Flood(x, y, paint, border);
    return std::move(seen_);
  }
  // The same without the digests, for the picture and the pixels written alone.
  KARVELLON_REFERENCE_CODE void Paint(int x, int y, uint8_t paint, uint8_t border) {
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
  KARVELLON_REFERENCE_CODE void Flood(int x, int y, uint8_t paint, uint8_t border) {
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
  KARVELLON_REFERENCE_CODE uint8_t& At(int x, int y) {
    return base_[static_cast<size_t>(y) * kScreenWidth + x];
  }
  KARVELLON_REFERENCE_CODE void Seen(int pixels) {
    written_ += pixels;
    if (pixels != 0 && digests_) seen_.push_back(BoxDigest(pixels_, box_));
  }
  KARVELLON_REFERENCE_CODE Run Right(int y, int x) {
    uint8_t* row = &At(0, y);
    const uint8_t paint = paint_, border = border_;
    int end = x;
    bool changed = false;
    for (; end < kScreenWidth && row[end] != border; ++end) {
      changed = changed || row[end] != paint;
      row[end] = paint;
    }
    Seen(end - x);
    return {end - 1, changed};
  }
  KARVELLON_REFERENCE_CODE Run Left(int y, int x) {
    uint8_t* row = &At(0, y);
    const uint8_t paint = paint_, border = border_;
    int left = x;
    bool changed = false;
    for (; left >= 0 && row[left] != border; --left) {
      changed = changed || row[left] != paint;
      row[left] = paint;
    }
    Seen(x - left);
    return {left + 1, changed};
  }
  KARVELLON_REFERENCE_CODE void Entry(const Item& item) {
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
  uint8_t* base_ = nullptr;  // pixels_.data()
  std::array<int, 4> box_{};
  bool digests_ = false;
  uint8_t paint_ = 0;
  uint8_t border_ = 0;
  std::deque<Item> queue_;
  std::vector<uint64_t> seen_;
  int64_t written_ = 0;
};

}  // namespace karvellon::testing
