// The draw tool's run: how long a runaway string takes to reach the default work limit, in the
// shapes that cost most a step (calls, short strokes, whole-screen paints), and a picture.
#include <benchmark/benchmark.h>

#include <string>

#include "draw/draw_run.hpp"

namespace {

using namespace karvellon;

// Each string calls the next one twice, forty deep, the last one `leaf`.
DrawRequest FanOut(const std::string& leaf) {
  DrawRequest request;
  for (int i = 0; i < 40; ++i) {
    const std::string next = "{S" + std::to_string(i + 1) + "}";
    request.strings.push_back("S" + std::to_string(i) + "=X" + next + "X" + next);
  }
  request.strings.push_back("S40=" + leaf);
  request.runs = {"BM0,0X{S0}"};
  return request;
}

void RunToLimit(benchmark::State& state, const std::string& leaf) {
  const DrawRequest request = FanOut(leaf);
  uint64_t work = 0;
  for (auto _ : state) {
    const DrawResult result = RunDraw(request);
    if (result.end != DrawEnd::kWorkLimit) state.SkipWithError("the limit was not reached");
    work = result.work;
  }
  state.counters["steps"] = static_cast<double>(work);
  state.counters["steps_per_s"] =
      benchmark::Counter(static_cast<double>(work), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DrawFanOutCallsToLimit(benchmark::State& state) {
  RunToLimit(state, "");
}
void BM_DrawFanOutStrokesToLimit(benchmark::State& state) {
  RunToLimit(state, "R1L1");
}
void BM_DrawFanOutPaintsToLimit(benchmark::State& state) {
  RunToLimit(state, "P1,3P2,3");
}

// The README's two pictures in one run: strings, a paint and a line of stroke text.
void BM_DrawReadmePicture(benchmark::State& state) {
  DrawRequest request;
  request.strings = {"BOX=R20D20L20U20"};
  request.runs = {"C1BM100,100", "X{BOX}", "BF5P5,1"};
  request.withText = true;
  request.text = "NO WAY";
  request.position = "BM160,165";
  request.colour = "C9";
  request.scale = "S6";
  for (auto _ : state) benchmark::DoNotOptimize(RunDraw(request));
}

BENCHMARK(BM_DrawFanOutCallsToLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFanOutStrokesToLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFanOutPaintsToLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawReadmePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
