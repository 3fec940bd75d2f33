// Runs virtual time against the wall clock: how long to sleep so that virtual time does not
// run ahead, and a fresh start of the mapping when the wall clock has got too far ahead.
#pragma once

#include "core/host.hpp"

namespace karvellon {

class WallPacer {
 public:
  // Behind by more than this, the pacer gives up catching up and starts afresh.
  static constexpr Nanos kMaxLag = 100'000'000;

  // The first call ties virtual time `now` to wall time `wall`.
  // Returns how long to sleep (0 when virtual time is not ahead).
  Nanos Pace(Nanos now, Nanos wall);

  // The wall time at which virtual time `now` falls, on the current mapping.
  Nanos WallFor(Nanos now) const { return now + offset_; }

  // Times the pacer started afresh because it had fallen behind.
  int Resyncs() const { return resyncs_; }

 private:
  bool started_ = false;
  Nanos offset_ = 0;  // wall minus virtual
  int resyncs_ = 0;
};

}  // namespace karvellon
