// The surface's leaf scanners, the only code written for an instruction-set level: where an
// open run ends, how much border a row starts with, what a span holds, and the long fill. One
// struct a level with the same four functions, in line, so that code written once over them
// (the flood paint's walk) is compiled once a level; the scalar one is the reference the
// others are tested against. Only the surface's own files use them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/simd_level.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#define KARVELLON_X86_LEVELS 1
#include <immintrin.h>
#endif

namespace karvellon {

// The open pixels from p on, up to the first border pixel (at most `room`), and whether any
// of them is not yet the paint colour.
struct OpenRun {
  size_t length;
  bool changed;
};

// What n pixels (1 or more) hold: a border pixel, only border pixels, a pixel that is not the
// paint colour.
// Kept as bits of one byte, which stays in a register where the levels' paths meet.
class SpanLook {
 public:
  constexpr SpanLook(bool anyBorder, bool allBorder, bool changed)
      : bits_(static_cast<uint8_t>(anyBorder | allBorder << 1 | changed << 2)) {}
  constexpr bool anyBorder() const { return (bits_ & 1) != 0; }
  constexpr bool allBorder() const { return (bits_ & 2) != 0; }
  constexpr bool changed() const { return (bits_ & 4) != 0; }

 private:
  uint8_t bits_;
};

// The scanners read up to this many bytes past the last pixel they are given, and never past
// the picture's end plus this (the picture keeps as many spare bytes after it).
inline constexpr size_t kScanSlack = 16;

#define KARVELLON_LEAF static inline

struct ScalarScan {
  static constexpr SimdLevel kLevel = SimdLevel::kScalar;
  KARVELLON_LEAF OpenRun OpenRunFrom(const uint8_t* p, size_t room, uint8_t paint, uint8_t border) {
    size_t i = 0;
    bool changed = false;
    for (; i < room && p[i] != border; ++i) changed = changed || p[i] != paint;
    return {i, changed};
  }
  // The same leftwards: the open pixels p[0], p[-1], ... (at most `room`).
  KARVELLON_LEAF OpenRun OpenRunBackFrom(const uint8_t* p, size_t room, uint8_t paint,
                                         uint8_t border) {
    size_t i = 0;
    bool changed = false;
    for (; i < room && *(p - i) != border; ++i) changed = changed || *(p - i) != paint;
    return {i, changed};
  }
  // How many of the n pixels from p on are border before the first open one.
  KARVELLON_LEAF size_t BorderFrom(const uint8_t* p, size_t n, uint8_t border) {
    size_t i = 0;
    while (i < n && p[i] == border) ++i;
    return i;
  }
  KARVELLON_LEAF SpanLook Look(const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
    bool anyBorder = false, allBorder = true, changed = false;
    for (size_t i = 0; i < n; ++i) {
      anyBorder = anyBorder || p[i] == border;
      allBorder = allBorder && p[i] == border;
      changed = changed || p[i] != paint;
    }
    return {anyBorder, allBorder, changed};
  }
  // n bytes of `value`, any length.
  KARVELLON_LEAF void Fill(uint8_t* p, size_t n, uint8_t value) { std::memset(p, value, n); }
};

#if defined(KARVELLON_X86_LEVELS)

// 16 pixels a compare. A last part under 16 is read in one load that may reach into the next
// row or the picture's spare bytes; its bits past the end are masked off.
struct Sse2Scan {
  static constexpr SimdLevel kLevel = SimdLevel::kSse2;
  KARVELLON_LEAF unsigned Equal(const uint8_t* p, uint8_t colour) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                         _mm_set1_epi8(static_cast<char>(colour)))));
  }
  KARVELLON_LEAF OpenRun OpenRunFrom(const uint8_t* p, size_t room, uint8_t paint, uint8_t border) {
    bool changed = false;
    for (size_t i = 0; i < room; i += 16) {
      // Past the room counts as border: the run ends there.
      const unsigned beyond = room - i < 16 ? ~0u << (room - i) : 0u;
      const unsigned borders = Equal(p + i, border) | beyond;
      const unsigned painted = Equal(p + i, paint);
      if (borders != 0) {
        const int open = std::countr_zero(borders);
        const unsigned before = (1u << open) - 1;
        return {i + static_cast<size_t>(open), changed || (~painted & before) != 0};
      }
      changed = changed || painted != 0xFFFFu;
    }
    return {room, changed};
  }
  // 16 pixels a compare while 16 are left (never reading before the row's start), then one
  // at a time.
  KARVELLON_LEAF OpenRun OpenRunBackFrom(const uint8_t* p, size_t room, uint8_t paint,
                                         uint8_t border) {
    bool changed = false;
    size_t i = 0;
    for (; i + 16 <= room; i += 16) {
      const uint8_t* at = p - i - 15;  // bit 15 is p - i
      const unsigned painted = Equal(at, paint);
      if (const unsigned borders = Equal(at, border); borders != 0) {
        const int nearest = 31 - std::countl_zero(borders);
        const unsigned open = 0xFFFFu & ~((2u << nearest) - 1);
        return {i + static_cast<size_t>(15 - nearest), changed || (~painted & open) != 0};
      }
      changed = changed || painted != 0xFFFFu;
    }
    const OpenRun rest = ScalarScan::OpenRunBackFrom(p - i, room - i, paint, border);
    return {i + rest.length, changed || rest.changed};
  }
  KARVELLON_LEAF size_t BorderFrom(const uint8_t* p, size_t n, uint8_t border) {
    for (size_t i = 0; i < n; i += 16) {
      const unsigned same = Equal(p + i, border);
      if (same != 0xFFFFu) return std::min(n, i + static_cast<size_t>(std::countr_one(same)));
    }
    return n;
  }
  struct Seen {
    __m128i any, all, painted;
  };
  KARVELLON_LEAF void Take(const uint8_t* at, __m128i borders, __m128i paints, Seen& seen) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i same = _mm_cmpeq_epi8(v, borders);
    seen.any = _mm_or_si128(seen.any, same);
    seen.all = _mm_and_si128(seen.all, same);
    seen.painted = _mm_and_si128(seen.painted, _mm_cmpeq_epi8(v, paints));
  }
  KARVELLON_LEAF SpanLook Look(const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
    if (n < 16) {
      const unsigned inside = (1u << n) - 1;
      const unsigned borders = Equal(p, border) & inside;
      return {borders != 0, borders == inside, (Equal(p, paint) & inside) != inside};
    }
    const __m128i borders = _mm_set1_epi8(static_cast<char>(border));
    const __m128i paints = _mm_set1_epi8(static_cast<char>(paint));
    Seen seen{_mm_setzero_si128(), _mm_set1_epi8(-1), _mm_set1_epi8(-1)};
    // Whole blocks before the last 16, then the last 16 (overlapping what was seen).
    for (size_t i = 0; i + 16 < n; i += 16) Take(p + i, borders, paints, seen);
    Take(p + n - 16, borders, paints, seen);
    return {_mm_movemask_epi8(seen.any) != 0, _mm_movemask_epi8(seen.all) == 0xFFFF,
            _mm_movemask_epi8(seen.painted) != 0xFFFF};
  }
  KARVELLON_LEAF void Fill(uint8_t* p, size_t n, uint8_t value) {
    if (n < 16) {
      std::memset(p, value, n);
      return;
    }
    const __m128i values = _mm_set1_epi8(static_cast<char>(value));
    for (size_t i = 0; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), values);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), values);
  }
};

#define KARVELLON_AVX2_LEAF __attribute__((target("avx2"))) static inline

// 32 pixels a compare while 32 are left, a shorter rest as SSE2 does it. Code that uses it is
// compiled for AVX2 (target attribute) and runs only where the processor has it.
struct Avx2Scan {
  static constexpr SimdLevel kLevel = SimdLevel::kAvx2;
  KARVELLON_AVX2_LEAF unsigned Equal(const uint8_t* p, uint8_t colour) {
    return static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                          _mm256_set1_epi8(static_cast<char>(colour)))));
  }
  KARVELLON_AVX2_LEAF OpenRun OpenRunFrom(const uint8_t* p, size_t room, uint8_t paint,
                                          uint8_t border) {
    bool changed = false;
    size_t i = 0;
    for (; i + 32 <= room; i += 32) {
      const unsigned painted = Equal(p + i, paint);
      if (const unsigned borders = Equal(p + i, border); borders != 0) {
        const unsigned before = (1u << std::countr_zero(borders)) - 1;  // under 32 bits
        return {i + static_cast<size_t>(std::countr_zero(borders)),
                changed || (~painted & before) != 0};
      }
      changed = changed || painted != ~0u;
    }
    const OpenRun rest = Sse2Scan::OpenRunFrom(p + i, room - i, paint, border);
    return {i + rest.length, changed || rest.changed};
  }
  // Leftward runs are short (a pocket beside an entry): as SSE2 finds them.
  KARVELLON_AVX2_LEAF OpenRun OpenRunBackFrom(const uint8_t* p, size_t room, uint8_t paint,
                                              uint8_t border) {
    return Sse2Scan::OpenRunBackFrom(p, room, paint, border);
  }
  KARVELLON_AVX2_LEAF size_t BorderFrom(const uint8_t* p, size_t n, uint8_t border) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
      if (const unsigned same = Equal(p + i, border); same != ~0u)
        return i + static_cast<size_t>(std::countr_one(same));
    return i + Sse2Scan::BorderFrom(p + i, n - i, border);
  }
  // Whether the n pixels (32 or more) hold a `colour` pixel; whether all of them are one.
  [[gnu::always_inline]] __attribute__((target("avx2"))) static inline __m256i Load(
      const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  KARVELLON_AVX2_LEAF SpanLook Look(const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
    if (n < 32) return Sse2Scan::Look(p, n, paint, border);
    const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
    const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
    // Border bytes or-ed up, paint bytes and-ed up: the first 32 and the last 32 (which may
    // overlap), then 128 pixels a step and 32 a step in between.
    const __m256i head = Load(p), tail = Load(p + n - 32);
    __m256i any =
        _mm256_or_si256(_mm256_cmpeq_epi8(head, borders), _mm256_cmpeq_epi8(tail, borders));
    __m256i painted =
        _mm256_and_si256(_mm256_cmpeq_epi8(head, paints), _mm256_cmpeq_epi8(tail, paints));
    size_t i = 32;
    for (; i + 128 < n; i += 128) {
      const __m256i a = Load(p + i), b = Load(p + i + 32), c = Load(p + i + 64),
                    d = Load(p + i + 96);
      any = _mm256_or_si256(
          any, _mm256_or_si256(
                   _mm256_or_si256(_mm256_cmpeq_epi8(a, borders), _mm256_cmpeq_epi8(b, borders)),
                   _mm256_or_si256(_mm256_cmpeq_epi8(c, borders), _mm256_cmpeq_epi8(d, borders))));
      painted = _mm256_and_si256(
          painted,
          _mm256_and_si256(
              _mm256_and_si256(_mm256_cmpeq_epi8(a, paints), _mm256_cmpeq_epi8(b, paints)),
              _mm256_and_si256(_mm256_cmpeq_epi8(c, paints), _mm256_cmpeq_epi8(d, paints))));
    }
    for (; i + 32 < n; i += 32) {
      const __m256i v = Load(p + i);
      any = _mm256_or_si256(any, _mm256_cmpeq_epi8(v, borders));
      painted = _mm256_and_si256(painted, _mm256_cmpeq_epi8(v, paints));
    }
    const bool anyBorder = _mm256_movemask_epi8(any) != 0;
    // Only a span holding border can be all border: then a second look (a region's last row).
    bool allBorder = false;
    if (anyBorder) {
      __m256i all = _mm256_set1_epi8(-1);
      for (size_t j = 0; j + 32 < n; j += 32)
        all = _mm256_and_si256(all, _mm256_cmpeq_epi8(Load(p + j), borders));
      all = _mm256_and_si256(all, _mm256_cmpeq_epi8(Load(p + n - 32), borders));
      allBorder = _mm256_movemask_epi8(all) == -1;
    }
    return {anyBorder, allBorder, _mm256_movemask_epi8(painted) != -1};
  }
  KARVELLON_AVX2_LEAF void Fill(uint8_t* p, size_t n, uint8_t value) {
    if (n < 32) {
      Sse2Scan::Fill(p, n, value);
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
};

#undef KARVELLON_AVX2_LEAF
#endif  // KARVELLON_X86_LEVELS
#undef KARVELLON_LEAF

// The long fill at a level, out of line (a clear, a band of rows, a long run).
void FillWide(SimdLevel level, uint8_t* p, size_t n, uint8_t value);

}  // namespace karvellon
