// One key press as a PC keyboard reports it, and the keyboard interrupt that takes it.
#pragma once

#include <cstdint>

namespace karvellon {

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

}  // namespace karvellon
