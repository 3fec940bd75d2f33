/*
 * Renders a list of tones into a WAV file in fixed-size chunks, so the sample buffer does not grow
 * with the length of the run. Silent and empty tones are dropped and the rest sorted by start
 * before rendering.
 */
#include "platform/headless/wav_writer.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/headless/tone_samples.hpp"

namespace karvellon {

namespace {

constexpr int64_t kChunkSamples = 1 << 16;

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
  // No handle exists after a failed open, so libsndfile's reason is asked for with a null one.
  if (!file) return path + ": " + sf_strerror(nullptr);

  std::vector<Tone> sounding;
  for (const Tone& tone : tones)
    if (tone.hz > 0 && tone.end > tone.start) sounding.push_back(tone);
  std::sort(sounding.begin(), sounding.end(),
            [](const Tone& a, const Tone& b) { return a.start < b.start; });

  const int64_t total = ToneSampleAt(std::max<Nanos>(end, 0));
  std::vector<int16_t> chunk;
  // It only moves forward, past tones that ended by the chunk's first sample; a tone crossing a
  // chunk border is kept for both chunks.
  size_t next = 0;  // the first tone that may still sound in this chunk
  for (int64_t first = 0; first < total; first += kChunkSamples) {
    chunk.resize(static_cast<size_t>(std::min(total, first + kChunkSamples) - first));
    while (next < sounding.size() && ToneSampleAt(sounding[next].end) <= first) ++next;
    RenderTones(std::span(sounding).subspan(next), first, chunk);
    const auto count = static_cast<sf_count_t>(chunk.size());
    if (sf_write_short(file.get(), chunk.data(), count) != count)
      return path + ": " + sf_strerror(file.get());
  }
  // Released first so that the smart pointer does not close the file a second time; closing by
  // hand lets a failure be reported.
  if (sf_close(file.release()) != 0) return path + ": could not be finished";
  return {};
}

}  // namespace karvellon
