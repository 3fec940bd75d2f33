// Runs arbitrary bytes as one macro string on a fresh surface in graphics mode. A few strings are
// registered for "X": handles 0 to 4, one of them calling itself, and handle 5 released.
// Then the same bytes as a string that "X" calls (handle 5, so it can call itself): run a
// second time it runs from the form kept from the first, and must leave exactly what the first
// run, decoded afresh in another language, did; inputs of an even size stop after as many
// steps as their first byte says (up to 31).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock.hpp"
#include "machine/fault.hpp"
#include "machine/macro.hpp"
#include "machine/surface.hpp"
#include "palette_check.hpp"

namespace {

using karvellon::Fault;
using karvellon::MacroLanguage;

bool Expected(std::string_view message) {
  return message == karvellon::kIllegalFunctionCall || message == karvellon::kTypeMismatch ||
         message == karvellon::kOutOfStackSpace || message == karvellon::kOutOfMemory;
}

// The strings "X" can call, as handles 0 to 4 in this order; 5 is freed again.
struct Strings {
  explicit Strings(MacroLanguage& language) {
    language.Reference(empty);
    const std::string colourRef = language.Reference(colourAndMove);
    selfCalling += "X" + language.Reference(selfCalling);
    const std::string glyphRef = language.Reference(glyph);
    caller = "TA+ 90X" + glyphRef + "BNX" + colourRef;
    language.Reference(caller);
    language.Reference(released);
    language.Release(released);
  }
  std::string empty;
  std::string colourAndMove = "C12R5";
  std::string selfCalling = "R1";
  std::string glyph = "BU2U16E2R4F2D16G2L4H2BD2BR8BR6";
  std::string caller;
  std::string released = "R9";
};

// What a run left behind, but for the pixels.
struct Outcome {
  karvellon::Pen pen;
  uint8_t colour = 0;
  uint8_t scale = 0;
  uint64_t commands = 0;
  uint64_t steps = 0;
  std::string failure;
  std::vector<size_t> offsets;
  bool operator==(const Outcome&) const = default;
};

// `called` run by "X" on a fresh surface, stopped after `steps` steps of the run.
Outcome RunCalled(karvellon::DrawingSurface& surface, MacroLanguage& language,
                  const std::string& called, uint64_t steps) {
  surface.EnterGraphicsMode();
  const std::string call = "X" + language.Reference(called);
  Outcome o;
  const uint64_t commands = language.CommandCount();
  const uint64_t done = language.StepCount();
  language.StopAfterSteps(steps == UINT64_MAX ? steps : done + steps);
  try {
    language.RunMacro(call);
  } catch (const Fault& fault) {
    if (!Expected(fault.message)) std::abort();
    o.failure = fault.message;
  } catch (const MacroLanguage::StepsDone&) {
    o.failure = "steps";
  }
  o.pen = surface.PenPosition();
  o.colour = surface.CurrentColour();
  o.scale = surface.Macro().scale;
  o.commands = language.CommandCount() - commands;
  o.steps = language.StepCount() - done;
  for (const MacroLanguage::StopPlace& place : language.LastStop().chain) {
    o.offsets.push_back(place.offset);
  }
  return o;
}

// Decoded afresh in a language that has not seen it, against run from the kept form in one that
// has: the same outcome and the same pixels.
void CompareDecoded(karvellon::DrawingSurface& surface, const std::string& called, uint64_t steps) {
  static std::vector<uint8_t> firstPixels;  // kept from input to input: no allocation each time
  MacroLanguage fresh(surface);
  const Strings freshStrings(fresh);
  const Outcome first = RunCalled(surface, fresh, called, steps);
  firstPixels.assign(surface.Pixels().begin(), surface.Pixels().end());
  MacroLanguage warm(surface);
  const Strings warmStrings(warm);
  RunCalled(surface, warm, called, UINT64_MAX);
  if (!(RunCalled(surface, warm, called, steps) == first)) std::abort();
  if (std::memcmp(surface.Pixels().data(), firstPixels.data(), firstPixels.size()) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The mode switch resets every pixel and all drawing and macro state: a fresh surface.
  static karvellon::VirtualClock clock;
  static karvellon::DrawingSurface surface(clock);
  surface.EnterGraphicsMode();
  MacroLanguage language(surface);
  const Strings strings(language);

  const std::string_view macro(reinterpret_cast<const char*>(data), size);
  try {
    language.RunMacro(macro);
    language.RunMacro(macro);  // state carried over from a run must be sound for the next
  } catch (const Fault& fault) {
    if (!Expected(fault.message)) std::abort();
  }

  if (surface.CurrentColour() > 15) std::abort();
  if (!karvellon::OnlyPaletteAttributes(surface.Pixels())) std::abort();

  const std::string called(macro);
  CompareDecoded(surface, called, size % 2 == 1 || size == 0 ? UINT64_MAX : data[0] % 32);
  return 0;
}
