// Runs arbitrary bytes as one macro string on a fresh surface in graphics mode. A few strings are
// registered for "X": handles 0 to 4, one of them calling itself, and handle 5 released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "display/clock.hpp"
#include "display/fault.hpp"
#include "display/macro.hpp"
#include "display/surface.hpp"
#include "palette_check.hpp"

namespace {

using karvellon::Fault;

bool Expected(std::string_view message) {
  return message == karvellon::kIllegalFunctionCall || message == karvellon::kTypeMismatch ||
         message == karvellon::kOutOfStackSpace || message == karvellon::kOutOfMemory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The mode switch resets every pixel and all drawing and macro state: a fresh surface.
  static karvellon::VirtualClock clock;
  static karvellon::DrawingSurface surface(clock);
  surface.EnterGraphicsMode();
  karvellon::MacroLanguage language(surface);

  // Handles 0 to 4 in this order; 5 is freed again.
  std::string empty;
  std::string colourAndMove = "C12R5";
  std::string selfCalling = "R1";
  std::string glyph = "BU2U16E2R4F2D16G2L4H2BD2BR8BR6";
  std::string caller;
  std::string released = "R9";
  language.Reference(empty);
  const std::string colourRef = language.Reference(colourAndMove);
  selfCalling += "X" + language.Reference(selfCalling);
  const std::string glyphRef = language.Reference(glyph);
  caller = "TA+ 90X" + glyphRef + "BNX" + colourRef;
  language.Reference(caller);
  language.Reference(released);
  language.Release(released);

  const std::string_view macro(reinterpret_cast<const char*>(data), size);
  try {
    language.RunMacro(macro);
    language.RunMacro(macro);  // state carried over from a run must be sound for the next
  } catch (const Fault& fault) {
    if (!Expected(fault.message)) std::abort();
  }

  if (surface.CurrentColour() > 15) std::abort();
  if (!karvellon::OnlyPaletteAttributes(surface.Pixels())) std::abort();
  return 0;
}
