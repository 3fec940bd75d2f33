// The narrow interface between the program and the machine under it: a picture to show, a
// speaker timeline, key presses, and the program's moments for recorders. No toolkit in here.
// QuietHost is the host of runs nobody watches or hears.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/key_press.hpp"
#include "core/screen.hpp"
#include "core/tone.hpp"

namespace karvellon {

class Host {
 public:
  virtual ~Host() = default;

  // Called once, before anything runs: the picture the host shows (640 x 480 attributes,
  // row-major, palette indices 0..15) and where its key presses go.
  virtual void Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) = 0;

  // The switch to the 640 x 480 mode, and the switch back to the mode found at start.
  // RestoreDisplay may be called more than once; only the first call does anything.
  virtual void OpenDisplay() = 0;
  virtual void RestoreDisplay() = 0;

  // Virtual time has reached `now`. The host shows the picture, delivers key presses, paces
  // itself against the wall clock if it wants to, and returns the virtual time of the next
  // call it wants (always later than `now`).
  virtual Nanos Sync(Nanos now) = 0;

  // The program now waits for one key and does nothing else until it arrives.
  virtual void KeyWanted(Nanos /*now*/) {}

  // The speaker: a tone queued (it sounds from tone.start to tone.end), and silence from `at`
  // on, which also cancels every tone queued after it.
  virtual void PlayTone(const Tone& tone) = 0;
  virtual void Silence(Nanos at) = 0;

  // The program's moments, for recorders and traces.
  virtual void OnStage(Nanos /*t*/, std::string_view /*name*/) {}
  virtual void OnMarker(Nanos /*t*/, int /*step*/) {}
  // A line of stroke text is about to be drawn, with these arguments.
  virtual void OnLettering(std::string_view /*text*/, std::string_view /*position*/,
                           std::string_view /*colour*/, std::string_view /*scale*/,
                           std::string_view /*angle*/) {}
  virtual void OnStep(Nanos /*t*/, int /*step*/, int /*station*/, int32_t /*counter*/) {}
  virtual void OnClosingPauseEnd(Nanos /*t*/) {}
  virtual void OnKey(Nanos /*t*/, std::string_view /*text*/) {}
  virtual void OnFailure(Nanos /*t*/, std::string_view /*message*/) {}
  virtual void OnExit(Nanos /*t*/, int /*status*/) {}
};

// The host of runs nobody watches or hears (the draw runner, benchmarks, fuzzing): it shows
// nothing, sounds nothing and never paces.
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
