// The stages of the title sequence, in the order the main sequence runs them.
#pragma once

#include <string>
#include <string_view>

#include "machine/machine.hpp"
#include "title/state.hpp"

namespace karvellon {

// Stage 5: the double frame, the chart box outline, the title word and the registered mark.
void DrawTitleFrame(Machine& machine, SharedState& state);
// Stage 6: the 24 stations round the chart box; fills StationTable.
void BuildStationRing(Machine& machine, SharedState& state);
// Stage 7: title box, blue chart field, tagline, caption boxes, counter box and heading.
void DrawCaptions(Machine& machine, SharedState& state);
// Stage 8: one step of the sales tour.
void TourStep(Machine& machine, SharedState& state);
// True when a key ended the tour.
bool KeyCheck(Machine& machine, SharedState& state);
// Stage 9: the blue closing screen and its pause.
void ClosingScreen(Machine& machine, SharedState& state);

// One lettering call of the title sequence: fills the five shared lettering arguments (the
// angle always " 0"), then hands them to the renderer, which empties them.
void Letter(Machine& machine, SharedState& state, std::string text, std::string position,
            std::string colour, std::string_view scale);
// A counted pause: StepPoll and `counter` + 1 while the counter is below `end` (at most `end`
// when `inclusive`), exactly as that loop runs, also when a break stops it half-way; the
// passes are counted in one step where the counter holds whole numbers.
void CountedPause(Machine& machine, float& counter, float end, bool inclusive);

// The whole program: stages 1 to 10. Ends by throwing ProgramExit.
[[noreturn]] void RunTitleSequence(Machine& machine, SharedState& state);

}  // namespace karvellon
