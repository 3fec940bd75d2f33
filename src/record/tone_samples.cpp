/*
 * Synthesises square-wave tones as 16-bit samples, chunk by chunk. ToneTrack queues the tones,
 * Silence cuts them off, and RenderUntil advances rendered_ and hands chunks to a sink. Tones must
 * be added in order of start, since RenderTones stops at the first one beyond its window and
 * Silence removes from the back.
 */
#include "record/tone_samples.hpp"

#include <algorithm>
#include <cmath>

namespace karvellon {

namespace {

// A quarter of full scale: clearly audible, far from clipping.
constexpr int16_t kAmplitude = 8192;
constexpr int64_t kChunkSamples = 1 << 14;

}  // namespace

int64_t ToneSampleAt(Nanos t) {
  return static_cast<int64_t>(std::llround(static_cast<double>(t) * kToneSampleRate / 1e9));
}

void RenderTones(std::span<const Tone> tones, int64_t first, std::span<int16_t> out) {
  std::fill(out.begin(), out.end(), int16_t{0});
  const int64_t last = first + static_cast<int64_t>(out.size());
  for (const Tone& tone : tones) {
    const int64_t toneStart = ToneSampleAt(tone.start);
    if (toneStart >= last) break;
    const int64_t from = std::max(first, toneStart);
    const int64_t to = std::min(last, ToneSampleAt(tone.end));
    // Each half period flips the wave.
    for (int64_t n = from; n < to; ++n) {
      // Phase counts from the tone's own start, not the chunk's, so the wave runs on unbroken
      // across chunks. At 100 samples a cycle, 0 to 49 are high and 50 to 99 low.
      const double cycles = static_cast<double>(n - toneStart) * tone.hz / kToneSampleRate;
      const bool high = cycles - std::floor(cycles) < 0.5;
      out[static_cast<size_t>(n - first)] = high ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    }
  }
}

void ToneTrack::Add(const Tone& tone) {
  if (tone.hz > 0 && tone.end > tone.start) tones_.push_back(tone);
}

void ToneTrack::Silence(Nanos at) {
  while (!tones_.empty() && tones_.back().start >= at) tones_.pop_back();
  // With `at` 500, a tone from 450 to 700 now ends at 500.
  for (Tone& tone : tones_) tone.end = std::min(tone.end, at);
}

void ToneTrack::RenderUntil(Nanos until,
                            const std::function<void(std::span<const int16_t>)>& sink) {
  const int64_t end = ToneSampleAt(std::max<Nanos>(until, 0));
  while (rendered_ < end) {
    std::erase_if(tones_, [this](const Tone& tone) { return ToneSampleAt(tone.end) <= rendered_; });
    chunk_.resize(static_cast<size_t>(std::min(kChunkSamples, end - rendered_)));
    RenderTones(tones_, rendered_, chunk_);
    rendered_ += static_cast<int64_t>(chunk_.size());
    // chunk_ is refilled on the next round, so the sink must use the samples before it returns.
    sink(chunk_);
  }
}

}  // namespace karvellon
