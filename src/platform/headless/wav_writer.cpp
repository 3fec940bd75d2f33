#include "platform/headless/wav_writer.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace karvellon {

namespace {

// A quarter of full scale: clearly audible, far from clipping.
constexpr int16_t kAmplitude = 8192;
constexpr int64_t kChunkSamples = 1 << 16;

int64_t SampleAt(Nanos t) {
  return static_cast<int64_t>(std::llround(static_cast<double>(t) * kWavSampleRate / 1e9));
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::string WriteToneWav(const std::string& path, std::span<const Tone> tones, Nanos end) {
  SF_INFO info{};
  info.samplerate = kWavSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file) return path + ": " + sf_strerror(nullptr);

  std::vector<Tone> sounding;
  for (const Tone& tone : tones)
    if (tone.hz > 0 && tone.end > tone.start) sounding.push_back(tone);
  std::sort(sounding.begin(), sounding.end(),
            [](const Tone& a, const Tone& b) { return a.start < b.start; });

  const int64_t total = SampleAt(std::max<Nanos>(end, 0));
  std::vector<int16_t> chunk;
  size_t next = 0;  // the first tone that may still sound in this chunk
  for (int64_t first = 0; first < total; first += kChunkSamples) {
    const int64_t last = std::min(total, first + kChunkSamples);
    chunk.assign(static_cast<size_t>(last - first), 0);
    while (next < sounding.size() && SampleAt(sounding[next].end) <= first) ++next;
    for (size_t i = next; i < sounding.size() && SampleAt(sounding[i].start) < last; ++i) {
      const Tone& tone = sounding[i];
      const int64_t toneStart = SampleAt(tone.start);
      const int64_t from = std::max(first, toneStart);
      const int64_t to = std::min(last, SampleAt(tone.end));
      // The wave starts high at the tone's start; each half period flips it.
      for (int64_t n = from; n < to; ++n) {
        const double cycles = static_cast<double>(n - toneStart) * tone.hz / kWavSampleRate;
        const bool high = cycles - std::floor(cycles) < 0.5;
        chunk[static_cast<size_t>(n - first)] =
            high ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      }
    }
    const auto count = static_cast<sf_count_t>(chunk.size());
    if (sf_write_short(file.get(), chunk.data(), count) != count)
      return path + ": " + sf_strerror(file.get());
  }
  if (sf_close(file.release()) != 0) return path + ": could not be finished";
  return {};
}

}  // namespace karvellon
