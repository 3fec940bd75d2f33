// The end of the tour: the key check after every step, and the closing screen with its pause.
#include <string_view>

#include "title/stages.hpp"

namespace karvellon {

namespace {

constexpr std::string_view kCopyrightLine =
    "KARVELLON COPYRIGHT (C) 1987 BY ORMSBY-VALE GAMES LIMITED.";
constexpr std::string_view kTrademarkLine = "KARVELLON: AN ORMSBY-VALE TRADEMARK.";
static_assert(kCopyrightLine.size() == 58 && kTrademarkLine.size() == 36);

constexpr float kClosingPauseEnd = 35000;

void ClosingLine(Machine& machine, SharedState& state, std::string_view text,
                 std::string_view position) {
  Letter(machine, state, std::string(text), std::string(position), "C14", "S2");
}

}  // namespace

bool KeyCheck(Machine& machine, SharedState&) {
  machine.StepPoll();
  const std::string key = machine.PollKey();
  machine.StepPoll();
  // What the key was does not matter: any key the poll returns ends the tour.
  return !key.empty();
}

void ClosingScreen(Machine& machine, SharedState& state) {
  machine.StepPoll();
  machine.ClearScreen();
  machine.StepPoll();
  machine.Surface().FloodPaint(Point{0, 0}, 1, kOmitted);
  ClosingLine(machine, state, kCopyrightLine, "BM20,250");
  ClosingLine(machine, state, kTrademarkLine, "BM20,300");

  // Carries on from where the last tour pause left the counter: it is not reset.
  // A loop tested at its end: one pass before the first test.
  machine.StepPoll();
  state.PauseCounter = state.PauseCounter + 1;
  CountedPause(machine, state.PauseCounter, kClosingPauseEnd, false);
  machine.HostDevice().OnClosingPauseEnd(machine.Clock().Now());
}

}  // namespace karvellon
