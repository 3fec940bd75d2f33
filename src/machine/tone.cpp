/*
 * Chains tones through one stored end time and passes each to the host.
 */
#include "machine/tone.hpp"

#include <algorithm>
#include <cmath>

#include "machine/costs.hpp"

namespace karvellon {

void ToneQueue::Queue(int hz, double ticks) {
  const Nanos now = clock_.Now();
  const Nanos start = std::max(now, end_);
  end_ = start + static_cast<Nanos>(std::llround(ticks * kTickNanos));
  host_.PlayTone(Tone{now, start, end_, hz, ticks});
}

void ToneQueue::Silence() {
  const Nanos now = clock_.Now();
  // Otherwise the next tone would wait out the silenced ones.
  end_ = now;
  host_.Silence(now);
}

}  // namespace karvellon
