// The title sequence's own pace, unpaced on a host that does nothing: tour steps per second,
// and the whole show from start to exit. The whole show also reports its virtual timings.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "core/pc_keys.hpp"
#include "machine/machine.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace {

using karvellon::Nanos;

// Virtual times of the last show run. A field stays 0 until its event is reported, and the
// counters below take differences between pairs of them.
struct Timings {
  Nanos ringStart = 0, ringEnd = 0, boardDone = 0, firstStep = 0, secondStep = 0;
  Nanos closingStart = 0, closingEnd = 0;
};

// A host without picture or sound that plays the viewer too: it notes when stages and steps are
// reported and presses space so that the show can reach its end unattended.
class QuietHost final : public karvellon::Host {
 public:
  void Attach(std::span<const uint8_t>, karvellon::KeyboardHandler& keys) override {
    keys_ = &keys;
  }
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  // The farthest possible moment as the next look, so the clock has no reason to ask again and
  // pacing stays out of the figures.
  Nanos Sync(Nanos) override { return std::numeric_limits<Nanos>::max(); }
  void PlayTone(const karvellon::Tone&) override {}
  void Silence(Nanos) override {}
  // A stage's end is read from the start of the one after it: the ring ends when "captions"
  // begins, and the board is done when "tour" begins.
  void OnStage(Nanos t, std::string_view name) override {
    if (name == "ring") times.ringStart = t;
    if (name == "captions") times.ringEnd = t;
    if (name == "tour") times.boardDone = t;
    if (name == "closing") times.closingStart = t;
  }
  void OnStep(Nanos t, int step, int, int32_t) override {
    if (step == 1) times.firstStep = t;
    if (step == 2) times.secondStep = t;
    if (step == stopAtStep) keys_->HandleKeyPress(karvellon::kSpaceKey);
  }
  void OnClosingPauseEnd(Nanos t) override { times.closingEnd = t; }
  // Answers at once, from inside the call, so a wait for a key cannot hang the benchmark.
  void KeyWanted(Nanos) override { keys_->HandleKeyPress(karvellon::kSpaceKey); }
  void OnFailure(Nanos, std::string_view message) override { failure = message; }

  // The step at which space is pressed; 0 leaves the tour without a key press.
  int stopAtStep = 24;
  Timings times;
  std::string failure;

 private:
  // Null until Attach, which must come before any step or key request.
  karvellon::KeyboardHandler* keys_ = nullptr;
};

// Sets up by hand the state and screen that tour steps work on, so BM_TourStep can leave this out
// of its timed loop.
void BuildBoard(karvellon::Machine& machine, karvellon::SharedState& state) {
  karvellon::InstallGlyphs(machine, state.GlyphTable);
  state.MarkerIcon = karvellon::kMarkerIcon;
  state.NormalScale = karvellon::kNormalScale;
  machine.EnterGraphicsMode();
  karvellon::DrawTitleFrame(machine, state);
  karvellon::BuildStationRing(machine, state);
  karvellon::DrawCaptions(machine, state);
}

void BM_TourStep(benchmark::State& bench) {
  QuietHost host;
  karvellon::Machine machine(host);
  karvellon::SharedState state;
  BuildBoard(machine, state);
  for (auto _ : bench) {
    karvellon::TourStep(machine, state);
    // Starting over past 2,000,000,000 keeps the counter short of 2,147,483,647, where the
    // overflow stop would end a long run; nothing here catches that exit.
    if (state.SalesCounter > 2'000'000'000) state.SalesCounter = 0;
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_TourStep);

void BM_WholeShow(benchmark::State& bench) {
  Timings timings;
  for (auto _ : bench) {
    QuietHost host;
    karvellon::Machine machine(host);
    karvellon::SharedState state;
    try {
      karvellon::RunTitleSequence(machine, state);
    } catch (const karvellon::ProgramExit& exit) {
      benchmark::DoNotOptimize(exit.status);
    }
    // Copied out because the host dies with each pass.
    timings = host.times;
  }
  // Virtual seconds of the show, for the pacing targets.
  auto seconds = [](Nanos n) { return static_cast<double>(n) / karvellon::kNanosPerSecond; };
  // Measured from the clock's zero, unlike the differences below.
  bench.counters["board_s"] = seconds(timings.boardDone);
  bench.counters["ring_s"] = seconds(timings.ringEnd - timings.ringStart);
  bench.counters["step_s"] = seconds(timings.secondStep - timings.firstStep);
  bench.counters["closing_s"] = seconds(timings.closingEnd - timings.closingStart);
}
BENCHMARK(BM_WholeShow)->Unit(benchmark::kMillisecond);

// The show left running with no key: 2,147,484 tour steps until the counter overflows and the
// failure stop ends it. Compare with as many screen fills (bench/ratios.py does).
void BM_RunToOverflowStop(benchmark::State& bench) {
  for (auto _ : bench) {
    QuietHost host;
    host.stopAtStep = 0;
    karvellon::Machine machine(host);
    karvellon::SharedState state;
    try {
      karvellon::RunTitleSequence(machine, state);
    } catch (const karvellon::ProgramExit& exit) {
      benchmark::DoNotOptimize(exit.status);
    }
    // Any exit lands in the catch above, so the recorded message is what tells the overflow stop
    // from another ending.
    if (host.failure != "Overflow") bench.SkipWithError("the run did not end in the overflow stop");
  }
}
// One pass is already millions of steps, so the library is kept from choosing a larger count.
BENCHMARK(BM_RunToOverflowStop)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
