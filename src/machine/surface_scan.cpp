#include "machine/surface_scan.hpp"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define KARVELLON_X86_LEVELS 1
#include <immintrin.h>
#endif

namespace karvellon {

namespace {

// --- scalar: the reference ---

OpenRun ScanOpenRunScalar(const uint8_t* p, size_t room, uint8_t paint, uint8_t border) {
  size_t i = 0;
  bool changed = false;
  for (; i < room && p[i] != border; ++i) changed = changed || p[i] != paint;
  return {i, changed};
}

size_t SkipBorderScalar(const uint8_t* p, size_t n, uint8_t border) {
  size_t i = 0;
  while (i < n && p[i] == border) ++i;
  return i;
}

SpanLook LookAtSpanScalar(const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
  SpanLook look{false, true, false};
  for (size_t i = 0; i < n; ++i) {
    look.anyBorder = look.anyBorder || p[i] == border;
    look.allBorder = look.allBorder && p[i] == border;
    look.changed = look.changed || p[i] != paint;
  }
  return look;
}

#if defined(KARVELLON_X86_LEVELS)

// --- SSE2: 16 pixels a compare; a last part under 16 in one load that may reach into the
// next row or the picture's spare bytes, its bits past the end masked off ---

__m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
unsigned Equal16(__m128i v, uint8_t colour) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(colour)))));
}

OpenRun ScanOpenRunSse2(const uint8_t* p, size_t room, uint8_t paint, uint8_t border) {
  bool changed = false;
  for (size_t i = 0; i < room; i += 16) {
    const __m128i v = Load16(p + i);
    // Past the room counts as border: the run ends there.
    const unsigned beyond = room - i < 16 ? ~0u << (room - i) : 0u;
    const unsigned borders = Equal16(v, border) | beyond;
    if (borders != 0) {
      const int open = std::countr_zero(borders);
      const unsigned before = (1u << open) - 1;
      return {i + static_cast<size_t>(open), changed || (~Equal16(v, paint) & before) != 0};
    }
    changed = changed || Equal16(v, paint) != 0xFFFFu;
  }
  return {room, changed};
}

size_t SkipBorderSse2(const uint8_t* p, size_t n, uint8_t border) {
  for (size_t i = 0; i < n; i += 16) {
    const unsigned same = Equal16(Load16(p + i), border);
    if (same != 0xFFFFu) return std::min(n, i + static_cast<size_t>(std::countr_one(same)));
  }
  return n;
}

SpanLook LookAtSpanSse2(const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
  if (n < 16) {
    const __m128i v = Load16(p);
    const unsigned inside = (1u << n) - 1;
    const unsigned borders = Equal16(v, border) & inside;
    return {borders != 0, borders == inside, (Equal16(v, paint) & inside) != inside};
  }
  // Whole blocks, then the last 16 overlapping what was seen.
  unsigned any = 0, all = 0xFFFFu, painted = 0xFFFFu;
  auto take = [&](const uint8_t* at) {
    const __m128i v = Load16(at);
    const unsigned borders = Equal16(v, border);
    any |= borders;
    all &= borders;
    painted &= Equal16(v, paint);
  };
  for (size_t i = 0; i + 16 <= n; i += 16) take(p + i);
  if (n % 16 != 0) take(p + n - 16);
  return {any != 0, all == 0xFFFFu, painted != 0xFFFFu};
}

void FillWideSse2(uint8_t* p, size_t n, uint8_t value) {
  if (n < 16) {
    std::memset(p, value, n);
    return;
  }
  const __m128i values = _mm_set1_epi8(static_cast<char>(value));
  for (size_t i = 0; i + 16 <= n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), values);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), values);
}

// --- AVX2: 32 pixels a compare while 32 are left, the rest as SSE2 does it ---

#define KARVELLON_AVX2 __attribute__((target("avx2")))

KARVELLON_AVX2 unsigned Equal32(const uint8_t* p, __m256i colours) {
  return static_cast<unsigned>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), colours)));
}

KARVELLON_AVX2 OpenRun ScanOpenRunAvx2(const uint8_t* p, size_t room, uint8_t paint,
                                       uint8_t border) {
  const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  bool changed = false;
  size_t i = 0;
  for (; i + 32 <= room; i += 32) {
    if (const unsigned hits = Equal32(p + i, borders); hits != 0) {
      const int open = std::countr_zero(hits);
      const unsigned before = (1u << open) - 1;  // open is under 32 here
      return {i + static_cast<size_t>(open), changed || (~Equal32(p + i, paints) & before) != 0};
    }
    changed = changed || Equal32(p + i, paints) != ~0u;
  }
  const OpenRun rest = ScanOpenRunSse2(p + i, room - i, paint, border);
  return {i + rest.length, changed || rest.changed};
}

KARVELLON_AVX2 size_t SkipBorderAvx2(const uint8_t* p, size_t n, uint8_t border) {
  const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
  size_t i = 0;
  for (; i + 32 <= n; i += 32)
    if (const unsigned same = Equal32(p + i, borders); same != ~0u)
      return i + static_cast<size_t>(std::countr_one(same));
  return i + SkipBorderSse2(p + i, n - i, border);
}

KARVELLON_AVX2 SpanLook LookAtSpanAvx2(const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
  if (n < 32) return LookAtSpanSse2(p, n, paint, border);
  const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  unsigned any = 0, all = ~0u, painted = ~0u;
  auto take = [&](const uint8_t* at) KARVELLON_AVX2 {
    const unsigned same = Equal32(at, borders);
    any |= same;
    all &= same;
    painted &= Equal32(at, paints);
  };
  for (size_t i = 0; i + 32 <= n; i += 32) take(p + i);
  if (n % 32 != 0) take(p + n - 32);
  return {any != 0, all == ~0u, painted != ~0u};
}

KARVELLON_AVX2 void FillWideAvx2(uint8_t* p, size_t n, uint8_t value) {
  if (n < 32) {
    FillWideSse2(p, n, value);
    return;
  }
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
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), values);
}

#undef KARVELLON_AVX2

#endif  // KARVELLON_X86_LEVELS

}  // namespace

// Each level below: a build without the x86 code runs only the scalar one (CanRun refuses the
// others before they get here).
#if defined(KARVELLON_X86_LEVELS)
#define KARVELLON_AT_LEVEL(name, ...) \
  switch (level) {                    \
    case SimdLevel::kAvx2:            \
      return name##Avx2(__VA_ARGS__); \
    case SimdLevel::kSse2:            \
      return name##Sse2(__VA_ARGS__); \
    case SimdLevel::kScalar:          \
      break;                          \
  }                                   \
  return name##Scalar(__VA_ARGS__)
#else
#define KARVELLON_AT_LEVEL(name, ...) \
  (void)level;                        \
  return name##Scalar(__VA_ARGS__)
#endif

OpenRun ScanOpenRun(SimdLevel level, const uint8_t* p, size_t room, uint8_t paint, uint8_t border) {
  KARVELLON_AT_LEVEL(ScanOpenRun, p, room, paint, border);
}

size_t SkipBorder(SimdLevel level, const uint8_t* p, size_t n, uint8_t border) {
  KARVELLON_AT_LEVEL(SkipBorder, p, n, border);
}

SpanLook LookAtSpan(SimdLevel level, const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
  KARVELLON_AT_LEVEL(LookAtSpan, p, n, paint, border);
}

namespace {
void FillWideScalar(uint8_t* p, size_t n, uint8_t value) {
  std::memset(p, value, n);
}
}  // namespace

void FillWide(SimdLevel level, uint8_t* p, size_t n, uint8_t value) {
  KARVELLON_AT_LEVEL(FillWide, p, n, value);
}

}  // namespace karvellon
