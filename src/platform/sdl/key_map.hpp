// Turns SDL's key events into the key presses of a PC keyboard, and spots the few keys the
// window keeps for itself (full screen, saving the picture). No SDL calls, only its key codes.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/host.hpp"
#include "core/pc_keys.hpp"

namespace karvellon {

enum class WindowKey { kNone, kToggleFullScreen, kSavePicture };

// SDL reports a key going down and, separately, the text it typed (with the layout applied;
// Alt with a letter types too). The translator holds each key until its text (if any) has
// arrived, so that every key press is delivered exactly once.
class KeyTranslator {
 public:
  using Deliver = std::function<void(const KeyPress&)>;
  explicit KeyTranslator(Deliver deliver) : deliver_(std::move(deliver)) {}

  // A key went down; `repeat` when it is held down. `mod` is SDL's modifier state, lock
  // keys included. Returns the window's own key, if it is one (nothing is delivered then).
  WindowKey KeyDown(SDL_Keycode key, uint16_t mod, bool repeat);
  // Text typed, in UTF-8.
  void TextInput(std::string_view utf8);
  // End of a batch of events: a key that got no text goes out as it is.
  void Flush();

 private:
  enum class TextRule { kReplace, kReplaceIfDifferent, kSwallow };

  void DeliverText(std::string_view utf8);

  Deliver deliver_;
  bool waiting_ = false;
  std::optional<KeyPress> key_;
  TextRule rule_ = TextRule::kReplace;
  uint8_t plainCharacter_ = 0;
  bool shift_ = false;
  bool ctrl_ = false;
  bool alt_ = false;
};

}  // namespace karvellon
