// One step of the sales tour: next station, counter and its figure, tone, the marker shown for
// the pause, then covered by a box in the station's colour.
#include <cmath>
#include <cstdint>
#include <limits>

#include "machine/number_format.hpp"
#include "title/number_macros.hpp"
#include "title/stages.hpp"

namespace karvellon {

namespace {

constexpr int kStations = 24;
constexpr int32_t kSalesPerStep = 1000;

// Where the marker goes in a cell, and the box that covers it.
struct Placement {
  float markerX, markerY;
  float boxX1, boxY1, boxX2, boxY2;
};

// The cases in the order they are tested; the first that matches is taken.
Placement Place(Machine& machine, float index, const Station& s) {
  machine.StepPoll();
  if (index >= 1 && index <= 6) return {s.x, s.y, s.x, s.y - 15, s.x + 25, s.y};
  machine.StepPoll();
  if (index >= 7 && index <= 12) return {s.x - 25, s.y, s.x - 25, s.y - 15, s.x, s.y};
  machine.StepPoll();
  if (index >= 13 && index <= 18)
    return {s.x - 15, s.y + 15, s.x - 15, s.y - 25, s.x + 10, s.y + 15};
  machine.StepPoll();
  if (index == 19) return {s.x, s.y + 15, s.x, s.y, s.x + 25, s.y + 15};
  machine.StepPoll();
  return {s.x, s.y, s.x, s.y - 15, s.x + 25, s.y};  // 20 to 24
}

// Nearest, halves to even: station 3 sounds 196 Hz and station 5 328 Hz.
int ToneOfStation(float station) {
  return static_cast<int>(std::nearbyint(static_cast<double>(station) * 65.5));
}

}  // namespace

void TourStep(Machine& machine, SharedState& state) {
  machine.StepPoll();
  state.StationIndex = state.StationIndex + 1;

  machine.StepPoll();
  const int64_t sum = int64_t{state.SalesCounter} + kSalesPerStep;
  if (sum > std::numeric_limits<int32_t>::max()) RaiseFault(kOverflow);
  state.SalesCounter = static_cast<int32_t>(sum);
  // The recorders' step number: the counter grows by one step's sales from 0.
  const int stepNumber = state.SalesCounter / kSalesPerStep;

  machine.StepPoll();
  machine.Console().LocateCursor(8, 51);
  machine.StepPoll();
  machine.Console().PrintFormatted("############,", state.SalesCounter);

  machine.StepPoll();
  if (state.StationIndex > kStations) {
    machine.StepPoll();
    state.StationIndex = 1;
  }

  machine.StepPoll();
  machine.PlayTone(ToneOfStation(state.StationIndex), 1);

  const auto stationNumber = static_cast<size_t>(std::lrint(state.StationIndex));
  const Station& station = state.StationTable.at(stationNumber);
  const Placement place = Place(machine, state.StationIndex, station);

  machine.StepPoll();
  state.LetterPosition = MoveMacro("BM", place.markerX, place.markerY);
  machine.StepPoll();
  machine.RunMacro(state.LetterPosition);
  machine.StepPoll();
  machine.RunByReference(state.MarkerIcon);

  machine.HostDevice().OnMarker(machine.Clock().Now(), stepNumber);
  machine.StepPoll();
  state.PauseCounter = 1;
  CountedPause(machine, state.PauseCounter, 1000, true);

  machine.StepPoll();
  machine.Surface().FillBox(RealPoint(place.boxX1, place.boxY1),
                            RealPoint(place.boxX2, place.boxY2),
                            static_cast<int16_t>(std::lrint(station.colour)));
  machine.HostDevice().OnStep(machine.Clock().Now(), stepNumber, static_cast<int>(stationNumber),
                              state.SalesCounter);
}

}  // namespace karvellon
