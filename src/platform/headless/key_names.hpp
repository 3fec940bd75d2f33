// The key names of the capture tool's --key option, as the key presses they stand for.
#pragma once

#include <optional>
#include <string_view>

#include "core/host.hpp"

namespace karvellon {

// A single character ("a", "7", "%"), or a name: Space, Enter, Escape, Tab, Shift+Tab, F1..F12,
// Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete, Alt+A..Alt+Z,
// Ctrl+A..Ctrl+Z, Ctrl+Break, Shift, Ctrl, Alt. Nothing for an unknown name.
std::optional<KeyPress> ParseKeyName(std::string_view name);

}  // namespace karvellon
