// The narrow interface between the program and the machine under it: a picture to show, a
// speaker timeline, key presses, and the program's moments for recorders. No SDL in here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace karvellon {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

// Virtual time, in nanoseconds since the program started.
using Nanos = int64_t;
inline constexpr Nanos kNanosPerSecond = 1'000'000'000;

// One key press as a PC keyboard reports it to its interrupt handler.
struct KeyPress {
  uint8_t character = 0;  // the character the key produced; 0 for an extended key
  uint8_t scanCode = 0;   // for an extended key its code (0x3B F1, 0x54 shift+F1, 0x49 Page Up,
                          // 0x10..0x32 alternate with a letter); 0x46 is Scroll Lock / Break
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool modifierOnly = false;  // a shift, control or alternate key pressed by itself

  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// The device layer's keyboard interrupt: the host calls it for every key press it sees.
class KeyboardHandler {
 public:
  virtual void HandleKeyPress(const KeyPress& key) = 0;

 protected:
  ~KeyboardHandler() = default;
};

// One tone on the speaker's timeline. hz 0 is a silent tone.
struct Tone {
  Nanos queuedAt = 0;
  Nanos start = 0;
  Nanos end = 0;
  int hz = 0;
  double ticks = 0;
};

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

// The 16-colour default palette as 8-bit red, green, blue.
struct Rgb {
  uint8_t r, g, b;
};
inline constexpr Rgb kDefaultPalette[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

}  // namespace karvellon
