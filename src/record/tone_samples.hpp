// The speaker's timeline as samples of a square wave: what the WAV output holds and what the
// video's sound is made from. Renders any stretch of samples, so long runs go in pieces.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/host.hpp"

namespace karvellon {

inline constexpr int kToneSampleRate = 44100;

// The sample at or nearest to virtual time `t`.
int64_t ToneSampleAt(Nanos t);

// Writes samples [first, first + out.size()) of `tones` into `out`: each tone a square wave that
// starts high at the tone's start, silence elsewhere. `tones` are the sounding ones (hz > 0),
// sorted by start.
void RenderTones(std::span<const Tone> tones, int64_t first, std::span<int16_t> out);

// The timeline of a run as it happens: tones come in as they are queued, silences cut them, and
// the samples before the present are handed out in order and forgotten, so memory stays flat
// however long the run.
class ToneTrack {
 public:
  void Add(const Tone& tone);
  void Silence(Nanos at);
  // Hands out every sample not yet handed out before time `until`, in chunks.
  void RenderUntil(Nanos until, const std::function<void(std::span<const int16_t>)>& sink);
  int64_t Rendered() const { return rendered_; }

 private:
  std::vector<Tone> tones_;  // sounding tones not yet wholly handed out, by start (a few)
  std::vector<int16_t> chunk_;
  int64_t rendered_ = 0;
};

}  // namespace karvellon
