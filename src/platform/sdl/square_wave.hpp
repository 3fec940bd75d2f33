// The speaker's sound: tones laid on a timeline of samples and rendered as a square wave, each
// faded in and out over a couple of milliseconds so that starts and stops do not click.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

namespace karvellon {

class SquareWave {
 public:
  SquareWave(int sampleRate, int16_t amplitude);

  // A tone over samples [start, end). A tone that would begin before the samples already
  // rendered, or before the previous tone ends, is moved later with its length kept.
  void Add(int64_t start, int64_t end, int hz);
  // Silence from sample `at` on: tones after it are dropped and the one sounding fades out.
  void Silence(int64_t at);
  // Renders the next samples and moves on.
  void Render(std::span<int16_t> out);

  int64_t Position() const { return position_; }
  // Whether a tone is still to be rendered.
  bool Sounding() const { return !segments_.empty(); }
  int RampSamples() const { return ramp_; }

 private:
  struct Segment {
    int64_t start;
    int64_t end;
    int hz;
  };

  int rate_;
  int16_t amplitude_;
  int ramp_;
  std::deque<Segment> segments_;
  int64_t position_ = 0;
};

}  // namespace karvellon
