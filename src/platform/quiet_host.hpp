// The host of runs nobody watches or hears (the draw runner, benchmarks, fuzzing): it shows
// nothing, sounds nothing and never paces.
#pragma once

#include "platform/host.hpp"

namespace karvellon {

class QuietHost final : public Host {
 public:
  void Attach(std::span<const uint8_t>, KeyboardHandler&) override {}
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  Nanos Sync(Nanos now) override { return now + kNanosPerSecond; }
  void PlayTone(const Tone&) override {}
  void Silence(Nanos) override {}
};

}  // namespace karvellon
