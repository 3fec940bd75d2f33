#include "display/machine.hpp"
#include "display/number_format.hpp"
#include "lettering/glyphs.hpp"
#include "lettering/stroke_text.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace karvellon {

void RunStored(Machine& machine, const std::string& variable) {
  std::string call = "X";
  call += machine.Reference(variable);
  machine.RunMacro(call);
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
    do {
      TourStep(machine, state);
    } while (!KeyCheck(machine, state));

    machine.BeginStage("closing");
    ClosingScreen(machine, state);
    machine.StepPoll();
  });
}

}  // namespace karvellon
