// The graphics macro language: one-letter commands of pen moves, strokes, colour, scale, turn,
// flood paint and sub-string calls, run on the drawing surface. Faults throw; see fault.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/surface.hpp"

namespace karvellon {

class MacroLanguage {
 public:
  explicit MacroLanguage(DrawingSurface& surface);

  // The three-character reference (type code 3, then a 16-bit handle, low byte first) that
  // names `variable` after "X". The variable must outlive its reference; what "X" runs is the
  // variable's contents at the moment it executes. Asking twice gives the same reference.
  std::string Reference(const std::string& variable);
  // Frees the handle of a variable that is going away (working strings of one call).
  void Release(const std::string& variable);

  // Runs one macro string.
  void RunMacro(std::string_view macro);

  // How deep "X" calls nest before "Out of stack space".
  static constexpr int kMaxNesting = 64;

 private:
  DrawingSurface& surface_;
  std::vector<const std::string*> handles_;
};

}  // namespace karvellon
