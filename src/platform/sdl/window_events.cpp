/*
 * Drains SDL's queue in one pass, feeding key presses and text to the translator and calling the
 * listener synchronously for window matters.
 */
#include "platform/sdl/window_events.hpp"

#include <SDL.h>

namespace karvellon {

void PumpEvents(KeyTranslator& keys, WindowEvents& to) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        to.CloseAsked();
        break;
      case SDL_WINDOWEVENT:
        // Closing the last window also queues SDL_QUIT, so CloseAsked may come twice for one
        // close; SdlHost only sets a flag.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) to.CloseAsked();
        to.Spoilt();
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        const WindowKey own = keys.KeyDown(key.sym, key.mod, event.key.repeat != 0);
        if (own != WindowKey::kNone) to.WindowKeyPressed(own);
        break;
      }
      case SDL_TEXTINPUT:
        keys.TextInput(event.text.text);
        break;
      case SDL_MOUSEMOTION:
        to.PointerMoved();
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        to.TexturesLost();
        break;
      default:
        break;
    }
  }
  // Only after the loop: a key's text arrives as a separate event behind its SDL_KEYDOWN.
  keys.Flush();
}

}  // namespace karvellon
