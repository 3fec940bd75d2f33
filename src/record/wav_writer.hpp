// Renders the speaker's timeline as a square wave and writes it as 16-bit mono PCM WAV; a
// recording too long for a RIFF file's 32-bit sizes (4 GiB) is written as RF64 instead.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/host.hpp"
#include "record/atomic_file.hpp"
#include "record/tone_samples.hpp"

namespace karvellon {

inline constexpr int kWavSampleRate = kToneSampleRate;

// The most bytes a RIFF file's 32-bit sizes can describe.
inline constexpr uint64_t kRiffLimit = 0xFFFF'FFFFull;

// The tones as the speaker played them (silences already applied), from time 0 to `end`.
// Whole or not at all. Returns an empty string on success, else "PATH: reason".
std::string WriteToneWav(const std::string& path, std::span<const Tone> tones, Nanos end);

// The same into an open file, which the caller closes and commits; `riffLimit` is the size
// from which RF64 is used.
std::string WriteToneWav(AtomicFile& file, std::span<const Tone> tones, Nanos end,
                         uint64_t riffLimit = kRiffLimit);

}  // namespace karvellon
