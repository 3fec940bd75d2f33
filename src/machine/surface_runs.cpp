#include "machine/surface_runs.hpp"

#if defined(KARVELLON_AVX2_FILL)
#include <immintrin.h>
#endif

namespace karvellon {

#if defined(KARVELLON_AVX2_FILL)
namespace {

// 128 bytes a step: the library's fill would hand sizes like these to a string instruction that
// profilers count byte by byte and that is no faster here.
__attribute__((target("avx2"))) void FillWideAvx2(uint8_t* p, size_t n, uint8_t value) {
  const __m256i values = _mm256_set1_epi8(static_cast<char>(value));
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    auto* at = reinterpret_cast<__m256i*>(p + i);
    _mm256_storeu_si256(at, values);
    _mm256_storeu_si256(at + 1, values);
    _mm256_storeu_si256(at + 2, values);
    _mm256_storeu_si256(at + 3, values);
  }
  for (; i + 32 <= n; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), values);
  if (i < n) std::memset(p + i, value, n - i);
}
}  // namespace

const bool kAvx2 = [] {
  __builtin_cpu_init();  // this may run before the library's own constructors
  return __builtin_cpu_supports("avx2") != 0;
}();

#endif

void FillWide(uint8_t* p, size_t n, uint8_t value) {
#if defined(KARVELLON_AVX2_FILL)
  if (kAvx2) {
    FillWideAvx2(p, n, value);
    return;
  }
#endif
#if defined(__SSE2__)
  const __m128i values = _mm_set1_epi8(static_cast<char>(value));
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    auto* at = reinterpret_cast<__m128i*>(p + i);
    _mm_storeu_si128(at, values);
    _mm_storeu_si128(at + 1, values);
    _mm_storeu_si128(at + 2, values);
    _mm_storeu_si128(at + 3, values);
  }
  for (; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), values);
  if (i < n) std::memset(p + i, value, n - i);
#else
  std::memset(p, value, n);
#endif
}

}  // namespace karvellon
