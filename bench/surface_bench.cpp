// The drawing primitives on their heaviest uses in the show, in pixels per second; compare with
// BM_MemsetScreen.
#include <benchmark/benchmark.h>

#include "machine/clock.hpp"
#include "machine/surface.hpp"

namespace {

using karvellon::DrawingSurface;
using karvellon::kScreenPixels;
using karvellon::Point;
using karvellon::VirtualClock;

// A fresh surface in graphics mode.
struct Screen {
  VirtualClock clock;
  DrawingSurface surface{clock};
  Screen() { surface.EnterGraphicsMode(); }
};

// Runs `draw` once a pass with another colour than the last, so every pass does the whole job
// without a clear in between.
template <typename Draw>
void EachPassInAnotherColour(benchmark::State& state, int64_t pixelsPerPass, Draw draw) {
  int16_t colour = 0;
  for (auto _ : state) {
    colour = static_cast<int16_t>(colour % 15 + 1);
    draw(colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixelsPerPass);
}

void BM_FloodPaintScreen(benchmark::State& state) {
  Screen screen;
  // With the border omitted it is the paint colour, so the uniform screen is all open.
  EachPassInAnotherColour(state, kScreenPixels, [&](int16_t colour) {
    screen.surface.FloodPaint({0, 0}, colour);
  });
}
BENCHMARK(BM_FloodPaintScreen);

void BM_FloodPaintCell(benchmark::State& state) {
  Screen screen;
  constexpr Point kTopLeft{100, 100};
  constexpr Point kBottomRight{187, 156};  // an 88 x 57 cell, outline included
  screen.surface.DrawBox(kTopLeft, kBottomRight, 1);
  constexpr int kInside = (88 - 2) * (57 - 2);
  // Colours 2 and 3 by turns: never the outline's colour 1.
  EachPassInAnotherColour(state, kInside, [&](int16_t colour) {
    screen.surface.FloodPaint({140, 130}, static_cast<int16_t>(2 + colour % 2), 1);
  });
}
BENCHMARK(BM_FloodPaintCell);

void BM_DrawLineDiagonal(benchmark::State& state) {
  Screen screen;
  EachPassInAnotherColour(state, 640, [&](int16_t colour) {
    screen.surface.DrawLine({0, 0}, {639, 479}, colour);
  });
}
BENCHMARK(BM_DrawLineDiagonal);

void BM_FillBoxScreen(benchmark::State& state) {
  Screen screen;
  EachPassInAnotherColour(state, kScreenPixels, [&](int16_t colour) {
    screen.surface.FillBox({0, 0}, {639, 479}, colour);
  });
}
BENCHMARK(BM_FillBoxScreen);

}  // namespace
