// SDL's events, read and sorted for the window host: keys go through the key translator to the
// program, and what concerns the window is told to whoever listens.
#pragma once

#include "platform/sdl/key_map.hpp"

namespace karvellon {

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void CloseAsked() = 0;
  // Exposed, resized, shown, restored: what is shown may have been spoilt.
  virtual void Spoilt() = 0;
  // The renderer lost its textures.
  virtual void TexturesLost() = 0;
  virtual void PointerMoved() = 0;
  virtual void WindowKeyPressed(WindowKey key) = 0;
};

// Reads every event waiting, then hands the keys still held to the program.
void PumpEvents(KeyTranslator& keys, WindowEvents& to);

}  // namespace karvellon
