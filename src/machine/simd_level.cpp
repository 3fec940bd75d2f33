/*
 * Settles once per process which SIMD level the program uses. The KARVELLON_SIMD variable is
 * checked first against the known names, then against what the processor and build can run; when
 * it is unset or empty, the highest runnable level is taken. A refused request ends the process
 * with status 2 instead of falling back to another level.
 */
#include "machine/simd_level.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <errno.h>  // program_invocation_short_name
#endif

namespace karvellon {

namespace {

// Indexed by the enumerator's value and cast back from the index when parsing, so the order must
// match SimdLevel. Being constexpr, it is ready before any load-time initialiser runs.
constexpr std::string_view kNames[] = {"scalar", "sse2", "avx2"};

const char* ProgramName() {
#if defined(__GLIBC__)
  return program_invocation_short_name;
#else
  return "karvellon";
#endif
}

SimdLevel ReadEnvironment() {
  SimdChoice choice = ChooseSimdLevel(std::getenv("KARVELLON_SIMD"));
  if (!choice.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), choice.error.c_str());
    std::exit(2);
  }
  return choice.level;
}

// Made when the program loads, so that a refused level stops it before it does anything.
[[maybe_unused]] const SimdLevel chosenAtLoad = ActiveSimdLevel();

}  // namespace

std::string_view SimdLevelName(SimdLevel level) {
  return kNames[static_cast<size_t>(level)];
}

// The match is exact and case-sensitive: "avx2" is found at index 2, while "AVX2" gives nullopt.
std::optional<SimdLevel> ParseSimdLevel(std::string_view name) {
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) return static_cast<SimdLevel>(i);
  return std::nullopt;
}

bool CanRun(SimdLevel level) {
  switch (level) {
    case SimdLevel::kScalar:
      return true;
#if defined(__x86_64__) && defined(__GNUC__)
    case SimdLevel::kSse2:
      return true;  // every x86-64 has it
    case SimdLevel::kAvx2:
      __builtin_cpu_init();  // this may run before the runtime library's own start
      return __builtin_cpu_supports("avx2") != 0;
#else
    case SimdLevel::kSse2:
    case SimdLevel::kAvx2:
      return false;
#endif
  }
  return false;
}

SimdLevel BestSimdLevel() {
  // Highest first, since the first runnable level wins.
  for (const SimdLevel level : {SimdLevel::kAvx2, SimdLevel::kSse2})
    if (CanRun(level)) return level;
  return SimdLevel::kScalar;
}

SimdChoice ChooseSimdLevel(const char* requested) {
  if (requested == nullptr || *requested == '\0') return {BestSimdLevel(), {}};
  const std::string_view name(requested);
  const std::optional<SimdLevel> level = ParseSimdLevel(name);
  if (!level)
    return {SimdLevel::kScalar,
            "KARVELLON_SIMD=" + std::string(name) + ": not a level (scalar, sse2 or avx2)"};
  if (!CanRun(*level))
    return {SimdLevel::kScalar,
            "KARVELLON_SIMD=" + std::string(name) + ": this processor or build cannot run it"};
  return {*level, {}};
}

SimdLevel ActiveSimdLevel() {
  // Initialised by the first call, even one from another file's load-time initialiser; later
  // changes to the environment have no effect.
  static const SimdLevel level = ReadEnvironment();
  return level;
}

}  // namespace karvellon
