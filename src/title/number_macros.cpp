#include "title/number_macros.hpp"

#include "machine/number_format.hpp"

namespace karvellon {

std::string MoveMacro(std::string_view command, float x, float y) {
  // Appended piece by piece: GCC 12 warns falsely about chained concatenation in release.
  std::string move(command);
  move += NumberToText(x);
  move += ',';
  move += NumberToText(y);
  return move;
}

std::string ColourMacro(float colour) {
  std::string macro = "C";
  macro += NumberToText(colour);
  return macro;
}

}  // namespace karvellon
