#include "platform/sdl/audio.hpp"

#include <SDL.h>

#include <chrono>

namespace karvellon {

namespace {
constexpr int kRate = 44100;
constexpr int kBufferSamples = 1024;
constexpr int16_t kAmplitude = 5000;  // about a sixth of full scale
// How far the device's sample clock may drift from the steady clock before it is re-tied.
constexpr Nanos kMaxDrift = 50'000'000;
}  // namespace

Nanos SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<SpeakerDevice> SpeakerDevice::Open(std::string& why) {
  auto speaker = std::make_unique<SpeakerDevice>(Token{});
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &SpeakerDevice::Fill;
  want.userdata = speaker.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes.
  speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (speaker->device_ == 0) {
    why = SDL_GetError();
    return nullptr;
  }
  speaker->latency_ = static_cast<Nanos>(have.samples) * kNanosPerSecond / kRate;
  speaker->epoch_ = SteadyNow() + speaker->latency_;
  SDL_PauseAudioDevice(speaker->device_, 0);
  return speaker;
}

SpeakerDevice::SpeakerDevice(Token) : rate_(kRate), wave_(kRate, kAmplitude) {}

SpeakerDevice::~SpeakerDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SpeakerDevice::Fill(void* self, Uint8* stream, int bytes) {
  static_cast<SpeakerDevice*>(self)->FillLocked(
      {reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t)});
}

void SpeakerDevice::FillLocked(std::span<int16_t> out) {
  // This fill is heard after the buffer now playing.
  const Nanos heard = SteadyNow() + latency_;
  const Nanos expected = heard - wave_.Position() * kNanosPerSecond / rate_;
  if (expected - epoch_ > kMaxDrift || epoch_ - expected > kMaxDrift) epoch_ = expected;
  wave_.Render(out);
}

int64_t SpeakerDevice::SampleAt(Nanos wall) const {
  return (wall - epoch_) * rate_ / kNanosPerSecond;
}

void SpeakerDevice::Play(Nanos start, Nanos end, int hz) {
  SDL_LockAudioDevice(device_);
  wave_.Add(SampleAt(start), SampleAt(end), hz);
  SDL_UnlockAudioDevice(device_);
}

void SpeakerDevice::Silence(Nanos at) {
  SDL_LockAudioDevice(device_);
  wave_.Silence(SampleAt(at));
  SDL_UnlockAudioDevice(device_);
}

}  // namespace karvellon

namespace karvellon {

void SpeakerDevice::Drain() {
  const Nanos deadline = SteadyNow() + 250'000'000;
  bool waited = false;
  for (;;) {
    SDL_LockAudioDevice(device_);
    const bool sounding = wave_.Sounding();
    SDL_UnlockAudioDevice(device_);
    if (!sounding || SteadyNow() > deadline) break;
    waited = true;
    SDL_Delay(5);
  }
  // The last buffer rendered is still on its way to the speaker.
  if (waited) SDL_Delay(static_cast<Uint32>(latency_ / 1'000'000 + 1));
}

}  // namespace karvellon
