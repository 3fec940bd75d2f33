// What the surface's drawing and its flood paint share: the clip edges, the colour rule for an
// omitted colour, and the fills of a run of pixels. Only the surface's own files use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/host.hpp"
#include "machine/surface.hpp"

// The build targets every x86-64, so 32-byte work is chosen at run time where the processor
// has AVX2.
#if defined(__x86_64__) && defined(__GNUC__)
#define KARVELLON_AVX2_FILL 1
#endif

namespace karvellon {

inline constexpr int kClipLeft = 0;
inline constexpr int kClipRight = kScreenWidth - 1;
inline constexpr int kClipTop = 0;
inline constexpr int kClipBottom = kScreenHeight - 1;

inline bool OnSurface(int x, int y) {
  return x >= kClipLeft && x <= kClipRight && y >= kClipTop && y <= kClipBottom;
}

// A colour argument as drawn: omitted (-1) is the foreground.
inline uint8_t SettleColour(int16_t colour) {
  return colour == kOmitted ? kForeground : ReduceColour(colour);
}

// A run of 1 to 32 pixels in overlapping stores, in line where it is used (strokes, small
// boxes).
[[gnu::always_inline]] inline void FillShortRun(uint8_t* p, size_t n, uint8_t paint) {
  const uint64_t paints = 0x0101010101010101u * paint;
  if (n >= 16) {
#if defined(__SSE2__)
    const __m128i wide = _mm_set1_epi8(static_cast<char>(paint));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), wide);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), wide);
#else
    std::memcpy(p, &paints, 8);
    std::memcpy(p + 8, &paints, 8);
    std::memcpy(p + n - 16, &paints, 8);
    std::memcpy(p + n - 8, &paints, 8);
#endif
  } else if (n >= 8) {
    std::memcpy(p, &paints, 8);
    std::memcpy(p + n - 8, &paints, 8);
  } else if (n >= 4) {
    std::memcpy(p, &paints, 4);
    std::memcpy(p + n - 4, &paints, 4);
  } else {
    p[0] = paint;
    p[n / 2] = paint;
    p[n - 1] = paint;
  }
}

// A run of the paint colour, any length. Its body in every file that uses it: the compiler
// then knows which registers it leaves alone, and its callers save none for it.
inline void FillRun(uint8_t* p, size_t n, uint8_t paint) {
  if (n - 1 < 32) {  // 1 to 32
    FillShortRun(p, n, paint);
    return;
  }
#if defined(__SSE2__)
  if (n <= 256) {
    const __m128i paints = _mm_set1_epi8(static_cast<char>(paint));
    for (size_t i = 0; i + 16 < n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), paints);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), paints);
    return;
  }
#endif
  std::memset(p, paint, n);
}
// A long stretch of one value, such as a clear or a band of whole rows.
void FillWide(uint8_t* p, size_t n, uint8_t value);

#if defined(KARVELLON_AVX2_FILL)
// Whether the processor has AVX2.
extern const bool kAvx2;
#endif

}  // namespace karvellon
