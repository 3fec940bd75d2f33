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
  // names `variable` after "X". The variable must outlive its reference (or be released first);
  // what "X" runs is the variable's contents at the moment it executes. Asking twice gives the
  // same reference. More than 65,536 live references is "Out of memory".
  std::string Reference(const std::string& variable);
  // Frees the handle of a variable that is going away (working strings of one call), so that
  // the next Reference may reuse it. "X" with a freed handle is an "Illegal function call".
  void Release(const std::string& variable);

  // Runs one macro string.
  //
  // Choices the language leaves open:
  // - a number above 32767 in size is an "Illegal function call", as soon as its digits pass it;
  // - so is a move whose target leaves the 16-bit range, before anything is drawn;
  // - a sign with nothing after it ("U-" at the end) needs a number and so is an error;
  // - "A" turns by 90 times the low 8 bits of its number;
  // - "X" with a handle that names no variable is an "Illegal function call".
  void RunMacro(std::string_view macro);

  // How deep "X" calls nest before "Out of stack space". Nested strings are kept on an explicit
  // stack of this size, never on the machine stack, so a string that calls itself fails cleanly.
  static constexpr int kMaxNesting = 64;

  // The largest size of a number in a macro string.
  static constexpr int kMaxNumber = 32767;

 private:
  class Run;

  const std::string* Resolve(uint16_t handle) const {
    return handle < handles_.size() ? handles_[handle] : nullptr;
  }

  DrawingSurface& surface_;
  std::vector<const std::string*> handles_;  // by handle; nullptr once released
};

}  // namespace karvellon
