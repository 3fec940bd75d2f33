// The title box, the blue chart field, the tagline, the two caption boxes with their words,
// and the counter box with its heading.
#include <string_view>

#include "title/stages.hpp"

namespace karvellon {

namespace {

// Sets the five lettering arguments, letters, and puts the scale back.
void Caption(Machine& machine, SharedState& state, std::string_view text, std::string_view position,
             std::string_view scale) {
  Letter(machine, state, std::string(text), std::string(position), "C9", scale);
  machine.StepPoll();
  machine.RunByReference(state.NormalScale);
}

void FilledBox(Machine& machine, Point from, Point to, int16_t colour) {
  machine.StepPoll();
  machine.Surface().FillBox(from, to, colour);
}

}  // namespace

void DrawCaptions(Machine& machine, SharedState& state) {
  DrawingSurface& surface = machine.Surface();
  machine.StepPoll();
  surface.DrawBox(Point{190, 265}, RealPoint(state.TitleEndX + 10, state.TitleEndY - 10), 1,
                  kSolid);
  // The seed is taken from where the title box left the pen: outside it, inside the chart box.
  machine.StepPoll();
  surface.FloodPaint(RealPoint(surface.QueryPen(0) + 5, surface.QueryPen(1) - 5), 1, 1);
  machine.StepPoll();
  state.StationIndex = 0;

  Caption(machine, state, "``A MARKET CONDITION INVOLVING FEW SELLERS''", "BM180,278", "S2");
  FilledBox(machine, Point{380, 310}, Point{530, 390}, 12);
  Caption(machine, state, "CHANCE", "BM400,385", "S6");
  Caption(machine, state, "NO", "BM440,345", "S6");
  FilledBox(machine, Point{110, 90}, Point{260, 170}, 14);
  Caption(machine, state, "WAY", "BM160,165", "S6");
  Caption(machine, state, "NO", "BM170,125", "S6");
  FilledBox(machine, Point{400, 100}, Point{503, 130}, 3);

  machine.StepPoll();
  machine.Console().LocateCursor(6, 51);
  machine.StepPoll();
  machine.Console().PrintLine("COMPUTERS SOLD");
}

}  // namespace karvellon
