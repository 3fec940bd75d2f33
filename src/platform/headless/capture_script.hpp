// What a headless run is asked to do: which keys to type at which program moments, which
// pictures to save when, and which recordings to write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host.hpp"
#include "record/video_settings.hpp"

namespace karvellon {

struct Moment {
  enum class Kind { Start, Board, Marker, Step, Closing, Exit };
  Kind kind = Kind::Start;
  int step = 0;  // for Marker and Step: the tour step, from 1
  friend bool operator==(const Moment&, const Moment&) = default;
};

// "start", "board", "marker:N", "step:N", "closing" or "exit"; N from 1.
std::optional<Moment> ParseMoment(std::string_view text);
// The moment as ParseMoment reads it.
std::string MomentName(const Moment& moment);

struct ScriptedKey {
  Moment when;
  KeyPress key;
};

struct Shot {
  Moment when;
  std::string path;
};

struct CaptureScript {
  std::vector<ScriptedKey> keys;
  std::vector<Shot> shots;
  std::string gifPath;
  std::string wavPath;
  std::string tracePath;
  std::string videoPath;
  VideoSettings video;  // its container follows videoPath's extension
  Nanos limit = 3600 * kNanosPerSecond;
};

// Parses "WHEN=VALUE" options: keys may be typed at start, board and step:N; shots are taken
// at any moment. Returns an error message, or nothing when the option is good.
std::optional<std::string> AddKeyOption(CaptureScript& script, std::string_view option);
std::optional<std::string> AddShotOption(CaptureScript& script, std::string_view option);

// An output's file name as given: "-" stands for standard output, written as /dev/stdout is.
std::string OutputPath(std::string_view name);

}  // namespace karvellon
