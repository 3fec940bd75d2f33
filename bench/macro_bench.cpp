// The macro interpreter on its hot paths: the tour's marker (read from its text, and called as
// the tour calls it) and long glyph runs, in commands per second.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "core/host.hpp"
#include "lettering/glyphs.hpp"
#include "machine/clock.hpp"
#include "machine/machine.hpp"
#include "machine/macro.hpp"
#include "machine/surface.hpp"
#include "title/state.hpp"

namespace {

using namespace karvellon;

// Commands in a string without references: every letter starts one, except the "A" of "TA".
int64_t CountCommands(std::string_view macro) {
  int64_t commands = 0;
  char previous = 0;
  for (char c : macro) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c >= 'A' && c <= 'Z' && !(c == 'A' && previous == 'T')) ++commands;
    if (c != ' ') previous = c;
  }
  return commands;
}

// 255 characters cycling through the font, joined as the stroke text renderer joins them.
std::string GlyphRun() {
  QuietHost host;
  Machine machine(host);
  GlyphTable glyphs;
  InstallGlyphs(machine, glyphs);
  std::string run;
  for (int i = 0; i < 255; ++i) run += glyphs[32 + i % 91];
  return run;
}

struct Bench {
  VirtualClock clock;
  DrawingSurface surface{clock};
  MacroLanguage macro{surface};
  Bench() { surface.EnterGraphicsMode(); }
};

// Markers on a grid of free places, so that each run paints afresh; the screen is cleared,
// untimed, only when the grid is full, which keeps the timer's own pauses out of the figure.
// `marker` is the run: the marker's text itself, or "X" calling it as the tour does, which
// runs its decoded form from the second run on.
void MarkerRuns(benchmark::State& state, Bench& bench, std::string_view marker) {
  bench.macro.RunMacro(kNormalScale);
  constexpr int kColumns = 15;
  constexpr int kRows = 18;
  int place = kColumns * kRows;
  for (auto _ : state) {
    if (place == kColumns * kRows) {
      state.PauseTiming();
      bench.surface.ClearScreen();
      bench.macro.RunMacro(kNormalScale);
      place = 0;
      state.ResumeTiming();
    }
    bench.surface.SetPen(Pen{static_cast<int16_t>(10 + 40 * (place % kColumns)),
                             static_cast<int16_t>(30 + 25 * (place / kColumns))});
    ++place;
    bench.macro.RunMacro(marker);
  }
  state.SetItemsProcessed(state.iterations() * CountCommands(kMarkerIcon));
}

void BM_RunMacroMarker(benchmark::State& state) {
  Bench bench;
  MarkerRuns(state, bench, kMarkerIcon);
}
BENCHMARK(BM_RunMacroMarker);

void BM_RunMacroMarkerCalled(benchmark::State& state) {
  Bench bench;
  const std::string marker(kMarkerIcon);
  MarkerRuns(state, bench, "X" + bench.macro.Reference(marker));
}
BENCHMARK(BM_RunMacroMarkerCalled);

void GlyphRunAtScale(benchmark::State& state, std::string_view scale) {
  Bench bench;
  const std::string run = GlyphRun();
  bench.macro.RunMacro("TA+ 0C9");
  bench.macro.RunMacro(scale);
  for (auto _ : state) {
    bench.surface.SetPen(Pen{20, 250});
    bench.macro.RunMacro(run);
  }
  state.SetItemsProcessed(state.iterations() * CountCommands(run));
}

void BM_RunMacroGlyphRunS2(benchmark::State& state) {
  GlyphRunAtScale(state, "S2");
}
BENCHMARK(BM_RunMacroGlyphRunS2);

void BM_RunMacroGlyphRunS6(benchmark::State& state) {
  GlyphRunAtScale(state, "S6");
}
BENCHMARK(BM_RunMacroGlyphRunS6);

}  // namespace
