// What each thing the program does costs in virtual time. The one table of costs: every pace
// of the show (board build, tour step, closing pause, tone length) follows from these figures.
#pragma once

#include "core/host.hpp"

namespace karvellon {

struct Costs {
  Nanos stepPoll = 200'000;         // one StepPoll: a statement or a pass of a counted pause
  Nanos pixel = 5'000;              // one pixel written by a primitive or the console
  Nanos clearScreen = 1'000'000;    // the whole-screen clear of ClearScreen and the mode switch
  Nanos delayPass = 1'000;          // one pass of the failure stop's short busy delay
  Nanos keyWaitSlice = 10'000'000;  // how far time moves on per look while waiting for a key
  Nanos toneWaitSlice = 1'000'000;  // likewise while PlayTone waits for the previous tone
};

inline constexpr Costs kCosts{};

// A clock tick of the tone timer, 1/18.2 s.
inline constexpr double kTickNanos = 1e9 / 18.2;

}  // namespace karvellon
