// The instruction-set level of the surface's leaf scanners (a span's ends, the all-border
// check, the fill): the best the processor has, or the one KARVELLON_SIMD names, so that every
// level can be run and tested on one machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace karvellon {

// Ordered: each level's processors run every level below it.
enum class SimdLevel : uint8_t { kScalar, kSse2, kAvx2 };

// "scalar", "sse2", "avx2".
std::string_view SimdLevelName(SimdLevel level);
std::optional<SimdLevel> ParseSimdLevel(std::string_view name);

// Whether this build and this processor can run the level (scalar always can).
bool CanRun(SimdLevel level);
// The best level CanRun allows.
SimdLevel BestSimdLevel();

// The level KARVELLON_SIMD asks for (unset or empty: the best), or an error line when it names
// no level or one this processor cannot run.
struct SimdChoice {
  SimdLevel level = SimdLevel::kScalar;
  std::string error;  // empty when the choice stands
};
SimdChoice ChooseSimdLevel(const char* requested);

// The level in force, read from the environment once, when the program loads. A level that
// cannot run ends the program there with one line on stderr and status 2, before any output
// is opened.
SimdLevel ActiveSimdLevel();

}  // namespace karvellon
