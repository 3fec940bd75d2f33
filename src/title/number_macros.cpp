/*
 * Appends each number straight onto the command with a bare comma between, so any spacing comes
 * from the number conversion.
 */
#include "title/number_macros.hpp"

#include "machine/number_format.hpp"

namespace karvellon {

std::string MoveMacro(std::string_view command, float x, float y) {
  std::string move(command);
  AppendNumberText(move, x);
  move += ',';
  AppendNumberText(move, y);
  return move;
}

std::string ColourMacro(float colour) {
  std::string macro = "C";
  AppendNumberText(macro, colour);
  return macro;
}

}  // namespace karvellon
