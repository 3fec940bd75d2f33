// The drawing primitives on their heaviest uses in the show, in pixels per second; compare with
// BM_MemsetScreen.
#include <benchmark/benchmark.h>

#include "display/clock.hpp"
#include "display/surface.hpp"

namespace {

using karvellon::DrawingSurface;
using karvellon::kScreenPixels;
using karvellon::Point;
using karvellon::VirtualClock;

// Each pass paints in another colour than the last, so every pass does the whole job without a
// clear in between.
int16_t NextColour(int16_t colour) {
  return static_cast<int16_t>(colour % 15 + 1);
}

void BM_FloodPaintScreen(benchmark::State& state) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  surface.EnterGraphicsMode();
  int16_t colour = 0;
  for (auto _ : state) {
    colour = NextColour(colour);
    // With the border omitted it is the paint colour, so the uniform screen is all open.
    surface.FloodPaint({0, 0}, colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_FloodPaintScreen);

void BM_FloodPaintCell(benchmark::State& state) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  surface.EnterGraphicsMode();
  constexpr Point kTopLeft{100, 100};
  constexpr Point kBottomRight{187, 156};  // an 88 x 57 cell, outline included
  surface.DrawBox(kTopLeft, kBottomRight, 1);
  constexpr int kInside = (88 - 2) * (57 - 2);
  int16_t colour = 1;
  for (auto _ : state) {
    colour = colour == 2 ? 3 : 2;
    surface.FloodPaint({140, 130}, colour, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kInside);
}
BENCHMARK(BM_FloodPaintCell);

void BM_DrawLineDiagonal(benchmark::State& state) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  surface.EnterGraphicsMode();
  int16_t colour = 0;
  for (auto _ : state) {
    colour = NextColour(colour);
    surface.DrawLine({0, 0}, {639, 479}, colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(BM_DrawLineDiagonal);

void BM_FillBoxScreen(benchmark::State& state) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  surface.EnterGraphicsMode();
  int16_t colour = 0;
  for (auto _ : state) {
    colour = NextColour(colour);
    surface.FillBox({0, 0}, {639, 479}, colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_FillBoxScreen);

}  // namespace
