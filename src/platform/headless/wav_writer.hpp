// Renders the speaker's timeline as a square wave and writes it as 16-bit mono PCM WAV.
#pragma once

#include <span>
#include <string>

#include "platform/headless/tone_samples.hpp"
#include "platform/host.hpp"

namespace karvellon {

inline constexpr int kWavSampleRate = kToneSampleRate;

// The tones as the speaker played them (silences already applied), from time 0 to `end`.
// Returns an empty string on success, else what went wrong.
std::string WriteToneWav(const std::string& path, std::span<const Tone> tones, Nanos end);

}  // namespace karvellon
