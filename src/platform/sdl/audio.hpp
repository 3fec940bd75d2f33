// The speaker through an SDL audio device: tones given in wall-clock time, played as a square
// wave. Opening fails quietly when there is no device; the caller then runs silently.
#pragma once

#include <SDL_audio.h>

#include <memory>
#include <string>

#include "core/host.hpp"
#include "platform/sdl/square_wave.hpp"

namespace karvellon {

class SpeakerDevice {
 public:
  // The SDL audio subsystem must be up. Nothing and `why` filled when no device opens.
  static std::unique_ptr<SpeakerDevice> Open(std::string& why);

  struct Token {};  // for Open only
  explicit SpeakerDevice(Token);
  ~SpeakerDevice();
  SpeakerDevice(const SpeakerDevice&) = delete;
  SpeakerDevice& operator=(const SpeakerDevice&) = delete;

  // Times are on the steady clock, in nanoseconds.
  void Play(Nanos start, Nanos end, int hz);
  void Silence(Nanos at);
  // Waits (briefly) until what has been queued has been heard.
  void Drain();

 private:
  static void Fill(void* self, Uint8* stream, int bytes);
  void FillLocked(std::span<int16_t> out);
  int64_t SampleAt(Nanos wall) const;

  SDL_AudioDeviceID device_ = 0;
  int rate_;
  Nanos latency_ = 0;
  SquareWave wave_;
  Nanos epoch_ = 0;  // when sample 0 is heard; moved when the two clocks drift apart
};

// Nanoseconds on the steady clock.
Nanos SteadyNow();

}  // namespace karvellon
