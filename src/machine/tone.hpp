// The speaker's tone queue on the virtual clock. Tones play one after another in the
// background; "the previous tone has finished" is a test of virtual time.
#pragma once

#include "core/host.hpp"
#include "machine/clock.hpp"

namespace karvellon {

class ToneQueue {
 public:
  ToneQueue(VirtualClock& clock, Host& host) : clock_(clock), host_(host) {}

  // Whether the last queued tone is still sounding at `now`.
  bool Busy(Nanos now) const { return now < end_; }
  // When the last queued tone ends (or ended).
  Nanos End() const { return end_; }
  // Queues a tone that starts when the previous one ends (or now) and returns at once.
  void Queue(int hz, double ticks);
  // Silences the speaker at once and empties the queue.
  void Silence();

 private:
  VirtualClock& clock_;
  Host& host_;
  Nanos end_ = 0;
};

}  // namespace karvellon
