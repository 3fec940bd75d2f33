#include "platform/sdl/square_wave.hpp"

#include <algorithm>

namespace karvellon {

SquareWave::SquareWave(int sampleRate, int16_t amplitude)
    : rate_(sampleRate), amplitude_(amplitude), ramp_(std::max(1, sampleRate / 500)) {}

void SquareWave::Add(int64_t start, int64_t end, int hz) {
  const int64_t length = end - start;
  if (length <= 0 || hz <= 0) return;  // a silent tone is the gap it leaves
  int64_t earliest = position_;
  if (!segments_.empty()) earliest = std::max(earliest, segments_.back().end);
  start = std::max(start, earliest);
  segments_.push_back({start, start + length, hz});
}

void SquareWave::Silence(int64_t at) {
  // What has been rendered cannot be taken back; fade out from there instead of cutting.
  const int64_t cut = std::max(at, position_ + ramp_);
  while (!segments_.empty() && segments_.back().start >= cut) segments_.pop_back();
  for (Segment& s : segments_) s.end = std::min(s.end, cut);
  while (!segments_.empty() && segments_.back().start >= segments_.back().end) {
    segments_.pop_back();
  }
}

void SquareWave::Render(std::span<int16_t> out) {
  const int64_t first = position_;
  std::fill(out.begin(), out.end(), int16_t{0});
  const auto last = first + static_cast<int64_t>(out.size());
  for (const Segment& s : segments_) {
    if (s.start >= last) break;
    const int64_t from = std::max(s.start, first);
    const int64_t to = std::min(s.end, last);
    for (int64_t i = from; i < to; ++i) {
      // Phase counted from the tone's start keeps the wave exact whatever the buffer size.
      const int64_t halfPeriods = (i - s.start) * 2 * s.hz / rate_;
      const double up = static_cast<double>(std::min(i - s.start, s.end - 1 - i));
      const double gain = std::min(1.0, up / ramp_);
      const double level = (halfPeriods % 2 == 0 ? 1.0 : -1.0) * amplitude_ * gain;
      out[static_cast<size_t>(i - first)] = static_cast<int16_t>(level);
    }
  }
  position_ = last;
  while (!segments_.empty() && segments_.front().end <= position_) segments_.pop_front();
}

}  // namespace karvellon
