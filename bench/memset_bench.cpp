#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/host.hpp"

namespace {

// The reference the drawing benchmarks are measured against: a plain fill of the screen.
void BM_MemsetScreen(benchmark::State& state) {
  std::vector<uint8_t> pixels(karvellon::kScreenPixels);
  uint8_t value = 0;
  for (auto _ : state) {
    std::memset(pixels.data(), ++value & 15, pixels.size());
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * karvellon::kScreenPixels);
}
BENCHMARK(BM_MemsetScreen);

}  // namespace

BENCHMARK_MAIN();
