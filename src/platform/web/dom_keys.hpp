// Turns a page's key events (the KeyboardEvent's key, code and modifiers) into the key presses
// of a PC keyboard, and spots the page's own key (full screen). Plain data in, no browser calls.
#pragma once

#include <optional>
#include <string_view>

#include "core/host.hpp"

namespace karvellon {

struct DomKeyEvent {
  std::string_view key;   // KeyboardEvent.key: the character typed, or the key's name
  std::string_view code;  // KeyboardEvent.code: the physical key ("KeyA", "Numpad7")
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool repeat = false;
};

struct DomKeyResult {
  std::optional<KeyPress> press;  // what the show's keyboard gets
  bool toggleFullScreen = false;  // the page's own key
  bool consumed = false;          // the page must not act on it too (no scrolling, no focus move)
};

DomKeyResult TranslateDomKey(const DomKeyEvent& event);

}  // namespace karvellon
