#include "platform/pacer.hpp"

namespace karvellon {

Nanos WallPacer::Pace(Nanos now, Nanos wall) {
  if (!started_) {
    started_ = true;
    offset_ = wall - now;
    return 0;
  }
  const Nanos target = WallFor(now);
  if (target > wall) return target - wall;
  if (wall - target > kMaxLag) {
    // A stall or a slow machine: carry on from here rather than race to catch up.
    offset_ = wall - now;
    ++resyncs_;
  }
  return 0;
}

}  // namespace karvellon
