// Macro strings built from numbers as the number-to-text conversion writes them: the moves that
// place the ring's labels and the tour's marker, and the labels' colour.
#pragma once

#include <string>
#include <string_view>

namespace karvellon {

// `command`, then the x as text, a comma and the y as text: "BM", 495, 50 gives "BM 495, 50".
std::string MoveMacro(std::string_view command, float x, float y);
// "C" and the colour as text: 0 gives "C 0".
std::string ColourMacro(float colour);

}  // namespace karvellon
