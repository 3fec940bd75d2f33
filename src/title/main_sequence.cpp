/*
 * Runs the program from setup to closing screen inside one machine.Run call, and supplies the
 * lettering call and counted pause the stages share. Data passes between stages through
 * SharedState: the glyph table and macro strings are filled before anything is drawn, and the
 * ring's station table is read by each tour step. The stage order is therefore fixed.
 */
#include <cmath>
#include <cstdint>

#include "lettering/glyphs.hpp"
#include "lettering/stroke_text.hpp"
#include "machine/machine.hpp"
#include "machine/number_format.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace karvellon {

void CountedPause(Machine& machine, float& counter, float end, bool inclusive) {
  auto more = [&] { return inclusive ? counter <= end : counter < end; };
  // Whole numbers up to 2^24 add exactly in single precision, so the passes sum to one addition.
  constexpr float kExact = 16777216.0f;
  // An inclusive end must stay below 2^24, because the counter finishes at end + 1 and 2^24 + 1
  // has no single-precision value.
  const bool whole = counter == std::trunc(counter) && end == std::trunc(end) &&
                     std::fabs(counter) <= kExact && std::fabs(end) < kExact;
  if (!whole) {
    while (more()) {
      machine.StepPoll();
      counter = counter + 1;
    }
    return;
  }
  const auto last = static_cast<int64_t>(inclusive ? end : end - 1);  // the last value let in
  const auto first = static_cast<int64_t>(counter);
  // The tour's pause, 1 to an inclusive 1000, makes 1000 passes and leaves 1001; the closing pause
  // then starts at 1002 and makes 33998, leaving 35000. A counter already past the end makes none.
  const int64_t passes = first <= last ? last - first + 1 : 0;
  int64_t passed = 0;
  try {
    machine.StepPolls(passes, passed);
  } catch (...) {
    counter = static_cast<float>(first + passed);
    throw;
  }
  counter = static_cast<float>(first + passes);
}

void Letter(Machine& machine, SharedState& state, std::string text, std::string position,
            std::string colour, std::string_view scale) {
  machine.StepPoll();
  state.LetterText = std::move(text);
  machine.StepPoll();
  state.LetterPosition = std::move(position);
  machine.StepPoll();
  state.LetterColour = std::move(colour);
  machine.StepPoll();
  state.LetterScale = scale;
  machine.StepPoll();
  state.LetterAngle = NumberToText(0);
  machine.StepPoll();
  DrawStrokeText(machine, state.LetterText, state.GlyphTable, state.CharCodes, state.LetterPosition,
                 state.LetterColour, state.LetterScale, state.LetterAngle);
}

void RunTitleSequence(Machine& machine, SharedState& state) {
  machine.Run([&] {
    machine.BeginStage("start");
    machine.StepPoll();
    InstallGlyphs(machine, state.GlyphTable);
    machine.StepPoll();
    state.MarkerIcon = kMarkerIcon;
    machine.StepPoll();
    state.NormalScale = kNormalScale;
    machine.StepPoll();
    machine.EnterGraphicsMode();

    machine.BeginStage("frame");
    DrawTitleFrame(machine, state);
    machine.BeginStage("ring");
    BuildStationRing(machine, state);
    machine.BeginStage("captions");
    DrawCaptions(machine, state);

    machine.BeginStage("tour");
    // The key check follows the step, so at least one tour step runs even if a key is already
    // waiting.
    do {
      TourStep(machine, state);
    } while (!KeyCheck(machine, state));

    machine.BeginStage("closing");
    ClosingScreen(machine, state);
    machine.StepPoll();
  });
}

}  // namespace karvellon
