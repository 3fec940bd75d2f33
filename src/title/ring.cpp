// The station ring: four sweeps round the chart box, each step drawing a divider, painting the
// next cell in the next colour of the cycle, recording it and lettering its number.
#include <array>
#include <cmath>

#include "machine/number_format.hpp"
#include "title/number_macros.hpp"
#include "title/stages.hpp"

namespace karvellon {

namespace {

constexpr int16_t kDividerColour = 1;

// The colours are whole numbers held as reals.
int16_t Whole(float value) {
  return static_cast<int16_t>(std::lrint(value));
}

// One sweep along a side: SweepPos runs from `first` while it has not passed `last`. It is an
// x position on the top and bottom sides and a y position on the left and right sides.
struct Sweep {
  float first;
  float last;
  float increment;
  bool alongX;
  float dividerFrom, dividerTo;  // the band the divider crosses, across the sweep
  float cellAcross;              // the cell point's other coordinate
  float cellOffset;              // the cell point lies this far from p along the sweep
  float labelDx;                 // label x from the cell x; the label y is always 5 above
};

constexpr std::array<Sweep, 4> kSweeps{{
    {539, 99, -88, true, 22, 79, 50, 44, -30},      // top, right to left
    {79, 399, 64, false, 22, 99, 60, -32, 20},      // left, top to bottom
    {99, 539, 88, true, 399, 457, 428, -44, -30},   // bottom, left to right
    {399, 79, -64, false, 539, 617, 578, 32, -30},  // right, bottom to top
}};

bool NotPassed(float pos, float last, float increment) {
  return increment < 0 ? pos >= last : pos <= last;
}

// Add 1; past 15 wraps to 2; then 8 is skipped. The wrap is tested first.
void NextColour(Machine& machine, SharedState& state) {
  machine.StepPoll();
  state.PenColour = state.PenColour + 1;
  machine.StepPoll();
  if (state.PenColour > 15) {
    machine.StepPoll();
    state.PenColour = 2;
  }
  machine.StepPoll();
  if (state.PenColour == 8) {
    machine.StepPoll();
    state.PenColour = 9;
  }
}

// Records the cell just painted: the paint left the pen on its seed.
void RecordStation(Machine& machine, SharedState& state) {
  Station& station = state.StationTable.at(static_cast<size_t>(Whole(state.StationIndex)));
  machine.StepPoll();
  station.x = machine.Surface().QueryPen(0);
  machine.StepPoll();
  station.y = machine.Surface().QueryPen(1);
  machine.StepPoll();
  station.colour = state.PenColour;
}

void RingStep(Machine& machine, SharedState& state, const Sweep& sweep, bool firstSweep) {
  const float p = state.SweepPos;
  auto along = [&](float pos, float across) {
    return sweep.alongX ? RealPoint(pos, across) : RealPoint(across, pos);
  };

  machine.StepPoll();
  machine.Surface().DrawLine(along(p, sweep.dividerFrom), along(p, sweep.dividerTo), kDividerColour,
                             kSolid);
  machine.StepPoll();
  state.StationIndex = state.StationIndex + 1;
  NextColour(machine, state);
  if (firstSweep) {
    machine.StepPoll();
    if (!(state.PenColour > 1)) return;  // the first step: the corner is painted last
  }

  machine.StepPoll();
  machine.Surface().FloodPaint(along(p + sweep.cellOffset, sweep.cellAcross),
                               Whole(state.PenColour), kDividerColour);
  RecordStation(machine, state);

  const Station& station = state.StationTable.at(static_cast<size_t>(Whole(state.StationIndex)));
  Letter(machine, state, NumberToText(state.StationIndex),
         MoveMacro("bm", station.x + sweep.labelDx, station.y - 5),
         ColourMacro(state.PenColour - 2), "S2");
  machine.StepPoll();
  machine.RunByReference(state.NormalScale);
}

}  // namespace

void BuildStationRing(Machine& machine, SharedState& state) {
  for (size_t i = 0; i < kSweeps.size(); ++i) {
    const Sweep& sweep = kSweeps[i];
    machine.StepPoll();
    state.SweepPos = sweep.first;
    while (true) {
      machine.StepPoll();
      if (!NotPassed(state.SweepPos, sweep.last, sweep.increment)) break;
      RingStep(machine, state, sweep, i == 0);
      machine.StepPoll();
      state.SweepPos = state.SweepPos + sweep.increment;
    }
  }

  // The top right corner, closed only by the last divider of the fourth sweep.
  machine.StepPoll();
  state.StationIndex = 1;
  NextColour(machine, state);
  machine.StepPoll();
  machine.Surface().FloodPaint(Point{578, 50}, Whole(state.PenColour), kDividerColour);
  RecordStation(machine, state);
}

}  // namespace karvellon
