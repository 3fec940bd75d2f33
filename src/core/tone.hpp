// One tone on the speaker's timeline, as the machine queues it and the hosts and writers play it.
#pragma once

#include "core/screen.hpp"

namespace karvellon {

// One tone on the speaker's timeline. hz 0 is a silent tone.
struct Tone {
  Nanos queuedAt = 0;
  Nanos start = 0;
  Nanos end = 0;
  int hz = 0;
  double ticks = 0;
};

}  // namespace karvellon
