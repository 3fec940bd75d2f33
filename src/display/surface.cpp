#include "display/surface.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "display/costs.hpp"
#include "display/fault.hpp"

namespace karvellon {

namespace {

constexpr int kClipLeft = 0;
constexpr int kClipRight = kScreenWidth - 1;
constexpr int kClipTop = 0;
constexpr int kClipBottom = kScreenHeight - 1;

bool OnSurface(int x, int y) {
  return x >= kClipLeft && x <= kClipRight && y >= kClipTop && y <= kClipBottom;
}

// The default rounding mode rounds halves to the even neighbour, as points want.
int16_t RoundCoordinate(float value) {
  const float rounded = std::nearbyint(value);
  // The test is negated so that a NaN, which fails both comparisons, is a fault too. It runs on
  // the rounded value: 32767.4 passes as 32767, while 32767.5 rounds to 32768 and overflows.
  if (!(rounded >= -32768.0f && rounded <= 32767.0f)) RaiseFault(kOverflow);
  return static_cast<int16_t>(rounded);
}

uint8_t SettleColour(int16_t colour) {
  return colour == kOmitted ? kForeground : ReduceColour(colour);
}

// One bit a side, so two endpoints can be judged together: an OR of 0 means both are inside, and a
// common bit in the AND means both lie beyond the same edge.
enum : unsigned { kBeyondLeft = 1, kBeyondRight = 2, kBeyondTop = 4, kBeyondBottom = 8 };

unsigned Outcode(int x, int y) {
  unsigned code = 0;
  if (x < kClipLeft) code |= kBeyondLeft;
  if (x > kClipRight) code |= kBeyondRight;
  if (y < kClipTop) code |= kBeyondTop;
  if (y > kClipBottom) code |= kBeyondBottom;
  return code;
}

// For each 8 bits of a cell row, 8 bytes in memory order: all ones where the bit is set, bit 7
// first. Byte-wise masks work whatever the machine's byte order.
const std::array<uint64_t, 256> kCellRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (size_t bits = 0; bits < masks.size(); ++bits) {
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = (bits & (0x80u >> i)) != 0 ? uint8_t{0xFF} : uint8_t{0};
    // Copying the bytes, not shifting them into place, keeps the leftmost pixel at the lowest
    // address. Bits 0x81 give FF, six zero bytes, FF.
    std::memcpy(&masks[bits], bytes.data(), bytes.size());
  }
  return masks;
}();

// The open pixels from p on (up to the first border pixel, at most `room`), and whether any of
// them is not yet the paint colour: one pass, 16 pixels a step where the machine has them.
struct OpenRun {
  size_t length;
  bool changed;
};

// The same where border and paint are one colour: every open pixel is then not yet painted, so
// the run changes the picture when it is not empty, and one compare a pixel finds its end.
OpenRun ScanOpenRunToPaint(const uint8_t* p, size_t room, uint8_t border) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i borders = _mm_set1_epi8(static_cast<char>(border));
  auto hitsIn = [&](size_t at) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), borders)));
  };
  for (; i + 64 <= room; i += 64) {
    const auto* at = reinterpret_cast<const __m128i*>(p + i);
    const __m128i anyBorder = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(at), borders),
                     _mm_cmpeq_epi8(_mm_loadu_si128(at + 1), borders)),
        _mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(at + 2), borders),
                     _mm_cmpeq_epi8(_mm_loadu_si128(at + 3), borders)));
    if (_mm_movemask_epi8(anyBorder) != 0) break;
  }
  for (; i + 16 <= room; i += 16) {
    if (const unsigned hits = hitsIn(i); hits != 0) {
      i += static_cast<size_t>(std::countr_zero(hits));
      return {i, i != 0};
    }
  }
#endif
  while (i < room && p[i] != border) ++i;
  return {i, i != 0};
}

OpenRun ScanOpenRun(const uint8_t* p, size_t room, uint8_t paint, uint8_t border) {
  if (paint == border) return ScanOpenRunToPaint(p, room, border);
  size_t i = 0;
  bool changed = false;
#if defined(__SSE2__)
  const __m128i borders = _mm_set1_epi8(static_cast<char>(border));
  const __m128i paints = _mm_set1_epi8(static_cast<char>(paint));
  __m128i others = _mm_setzero_si128();  // bytes that differ from the paint colour, or-ed up
  auto load = [p](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
  auto hitsIn = [&](__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, borders)));
  };
  // Four steps at a time while no border is near, then one at a time.
  for (; i + 64 <= room; i += 64) {
    const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
    const __m128i anyBorder = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(a, borders), _mm_cmpeq_epi8(b, borders)),
        _mm_or_si128(_mm_cmpeq_epi8(c, borders), _mm_cmpeq_epi8(d, borders)));
    if (_mm_movemask_epi8(anyBorder) != 0) break;
    others = _mm_or_si128(others, _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, paints),
                                                            _mm_xor_si128(b, paints)),
                                               _mm_or_si128(_mm_xor_si128(c, paints),
                                                            _mm_xor_si128(d, paints))));
  }
  for (; i + 16 <= room; i += 16) {
    const __m128i v = load(i);
    const unsigned hits = hitsIn(v);
    if (hits != 0) {
      const int open = std::countr_zero(hits);
      const unsigned before = (1u << open) - 1;
      const unsigned differs =
          ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, paints))) & before;
      others = _mm_or_si128(others, _mm_set1_epi8(differs != 0 ? 1 : 0));
      changed = _mm_movemask_epi8(_mm_cmpeq_epi8(others, _mm_setzero_si128())) != 0xFFFF;
      return {i + static_cast<size_t>(open), changed};
    }
    others = _mm_or_si128(others, _mm_xor_si128(v, paints));
  }
  changed = _mm_movemask_epi8(_mm_cmpeq_epi8(others, _mm_setzero_si128())) != 0xFFFF;
#endif
  for (; i < room && p[i] != border; ++i) changed = changed || p[i] != paint;
  return {i, changed};
}

// How many pixels from p on (at most n) are border pixels.
size_t SkipBorder(const uint8_t* p, size_t n, uint8_t border) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i borders = _mm_set1_epi8(static_cast<char>(border));
  for (; i + 16 <= n; i += 16) {
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), borders)));
    if (same != 0xFFFFu) return i + static_cast<size_t>(std::countr_one(same));
  }
  if (i < n) {
    // The rest in one load, which the screen's slack keeps inside.
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), borders)));
    return std::min(n, i + static_cast<size_t>(std::countr_one(same)));
  }
#endif
  while (i < n && p[i] == border) ++i;
  return i;
}

// Whether the n pixels from p on hold a border pixel, and whether any is not the paint colour.
struct SpanScan {
  bool border;
  bool changed;
};

// Whether the n pixels from p on hold a pixel of `colour`, when border and paint are one colour
// (a span without a border pixel is then all unpainted, so it changes).
SpanScan ScanSpanToPaint(const uint8_t* p, size_t n, uint8_t colour) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i colours = _mm_set1_epi8(static_cast<char>(colour));
    __m128i hits = _mm_setzero_si128();
    auto take = [&](size_t at) {
      hits = _mm_or_si128(
          hits, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), colours));
    };
    for (; i + 64 <= n; i += 64) {
      take(i);
      take(i + 16);
      take(i + 32);
      take(i + 48);
    }
    for (; i + 16 <= n; i += 16) take(i);
    if (i < n) take(n - 16);  // the last 16, overlapping what was seen
    const bool border = _mm_movemask_epi8(hits) != 0;
    return {border, !border};
  }
  if (n > 0) {
    // One load past the span's end, which the screen's slack keeps inside: its first n bytes.
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_set1_epi8(static_cast<char>(colour))))) &
                          ((1u << n) - 1);
    return {hits != 0, hits == 0};
  }
#endif
  bool border = false;
  for (; i < n; ++i) border = border || p[i] == colour;
  return {border, !border && n > 0};
}

SpanScan ScanSpan(const uint8_t* p, size_t n, uint8_t paint, uint8_t border) {
  if (paint == border) return ScanSpanToPaint(p, n, border);
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i borders = _mm_set1_epi8(static_cast<char>(border));
    const __m128i paints = _mm_set1_epi8(static_cast<char>(paint));
    __m128i hits = _mm_setzero_si128();
    __m128i others = _mm_setzero_si128();
    auto load = [p](size_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    };
    auto take = [&](__m128i v) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, borders));
      others = _mm_or_si128(others, _mm_xor_si128(v, paints));
    };
    for (; i + 64 <= n; i += 64) {
      const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
      hits = _mm_or_si128(hits, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, borders),
                                                           _mm_cmpeq_epi8(b, borders)),
                                              _mm_or_si128(_mm_cmpeq_epi8(c, borders),
                                                           _mm_cmpeq_epi8(d, borders))));
      others = _mm_or_si128(others, _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, paints),
                                                              _mm_xor_si128(b, paints)),
                                                 _mm_or_si128(_mm_xor_si128(c, paints),
                                                              _mm_xor_si128(d, paints))));
    }
    for (; i + 16 <= n; i += 16) take(load(i));
    if (i < n) take(load(n - 16));  // the last 16, overlapping what was seen
    const __m128i zero = _mm_setzero_si128();
    return {_mm_movemask_epi8(hits) != 0, _mm_movemask_epi8(_mm_cmpeq_epi8(others, zero)) != 0xFFFF};
  }
  if (n > 0) {
    // One load past the span's end, which the screen's slack keeps inside: its first n bytes.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned inside = (1u << n) - 1;
    const auto borders = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(border)))));
    const auto painted = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(paint)))));
    return {(borders & inside) != 0, (painted & inside) != inside};
  }
#endif
  SpanScan scan{false, false};
  for (; i < n; ++i) {
    scan.border = scan.border || p[i] == border;
    scan.changed = scan.changed || p[i] != paint;
  }
  return scan;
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

// A run of the paint colour; short runs are common, so no call for them.
void FillRun(uint8_t* p, size_t n, uint8_t paint) {
#if defined(__SSE2__)
  if (n >= 16 && n <= 256) {
    const __m128i paints = _mm_set1_epi8(static_cast<char>(paint));
    for (size_t i = 0; i + 16 < n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), paints);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), paints);
    return;
  }
#endif
  if (n >= 8 && n < 16) {
    // Two stores that may overlap.
    const uint64_t paints = 0x0101010101010101u * paint;
    std::memcpy(p, &paints, sizeof paints);
    std::memcpy(p + n - 8, &paints, sizeof paints);
    return;
  }
  if (n >= 4 && n < 8) {
    const uint32_t paints = 0x01010101u * paint;
    std::memcpy(p, &paints, sizeof paints);
    std::memcpy(p + n - 4, &paints, sizeof paints);
    return;
  }
  if (n > 0 && n < 4) {
    // First, middle and last byte cover 1 to 3.
    p[0] = paint;
    p[n / 2] = paint;
    p[n - 1] = paint;
    return;
  }
  std::memset(p, paint, n);
}

// A long stretch of one value, such as a clear or a band of whole rows: 64 bytes a step, where
// the library's fill would hand sizes like these to a string instruction that profilers count
// byte by byte and that is no faster here.
#if defined(__x86_64__) && defined(__GNUC__)
#define KARVELLON_AVX2_FILL 1
// The build targets every x86-64, so the 32-byte stores are chosen at run time.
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
const bool kAvx2 = [] {
  __builtin_cpu_init();  // this may run before the library's own constructors
  return __builtin_cpu_supports("avx2") != 0;
}();

// A span of 32 or more pixels walking on: whether it holds border (and is all border), else
// painted whole; its 32-byte loads and stores overlap at the end. Where border and paint are
// one colour, a span without border is all unpainted and one compare a pixel says which.
enum class SpanWalk { kPainted, kPaintedUnchanged, kAllBorder, kSomeBorder };
__attribute__((target("avx2"))) void FillSpanAvx2(uint8_t* p, size_t n, uint8_t paint);
template <bool kToPaint, bool kStore = true>
__attribute__((target("avx2"))) SpanWalk WalkSpanAvx2(uint8_t* p, size_t n, uint8_t paint,
                                                      uint8_t border) {
  const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  const auto* in = reinterpret_cast<const __m256i*>(p);
  __m256i anyBorder = _mm256_setzero_si256();
  __m256i allPaint = _mm256_set1_epi8(-1);
  size_t i = 0;
  for (; i + 128 <= n; i += 128, in += 4) {
    const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1);
    const __m256i c = _mm256_loadu_si256(in + 2), d = _mm256_loadu_si256(in + 3);
    anyBorder = _mm256_or_si256(
        anyBorder, _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, borders),
                                                   _mm256_cmpeq_epi8(b, borders)),
                                   _mm256_or_si256(_mm256_cmpeq_epi8(c, borders),
                                                   _mm256_cmpeq_epi8(d, borders))));
    if constexpr (!kToPaint)
      allPaint = _mm256_and_si256(
          allPaint, _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, paints),
                                                      _mm256_cmpeq_epi8(b, paints)),
                                     _mm256_and_si256(_mm256_cmpeq_epi8(c, paints),
                                                      _mm256_cmpeq_epi8(d, paints))));
  }
  auto take = [&](const __m256i v) __attribute__((always_inline, target("avx2"))) {
    anyBorder = _mm256_or_si256(anyBorder, _mm256_cmpeq_epi8(v, borders));
    if constexpr (!kToPaint) allPaint = _mm256_and_si256(allPaint, _mm256_cmpeq_epi8(v, paints));
  };
  for (; i + 32 <= n; i += 32, ++in) take(_mm256_loadu_si256(in));
  if (i < n) take(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32)));
  if (_mm256_movemask_epi8(anyBorder) != 0) {
    // A row of border just where the span is (a region's last row, most often) stops it.
    __m256i allBorder = _mm256_set1_epi8(-1);
    for (i = 0; i + 32 <= n; i += 32)
      allBorder = _mm256_and_si256(
          allBorder,
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), borders));
    allBorder = _mm256_and_si256(
        allBorder,
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32)), borders));
    return _mm256_movemask_epi8(allBorder) == -1 ? SpanWalk::kAllBorder : SpanWalk::kSomeBorder;
  }
  if constexpr (kStore) FillSpanAvx2(p, n, paint);
  if constexpr (kToPaint) return SpanWalk::kPainted;
  return _mm256_movemask_epi8(allPaint) == -1 ? SpanWalk::kPaintedUnchanged : SpanWalk::kPainted;
}

// A span of 32 pixels or more walking from row to row `step` bytes apart, over at most `rows`
// rows and `budget` painted ones, read only: how many rows it paints before it stops (the
// last may be one already in the paint colour), or -1 when it meets a row that is neither
// open from border to border just there nor all border (or the budget runs out). The pixel
// before the span and the one after it are border unless the span meets the screen's edge.
template <bool kToPaint>
__attribute__((target("avx2"))) int WalkColumnAvx2(const uint8_t* p, ptrdiff_t step, int rows,
                                                   size_t n, bool checkLeft, bool checkRight,
                                                   uint8_t paint, uint8_t border,
                                                   int64_t budget) {
  const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  int painted = 0;
  for (; painted < rows; p += step) {
    if ((checkLeft && p[-1] != border) || (checkRight && p[n] != border)) return -1;
    __m256i anyBorder = _mm256_setzero_si256();
    __m256i allPaint = _mm256_set1_epi8(-1);
    const auto* in = reinterpret_cast<const __m256i*>(p);
    size_t i = 0;
    for (; i + 128 <= n; i += 128, in += 4) {
      const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1);
      const __m256i c = _mm256_loadu_si256(in + 2), d = _mm256_loadu_si256(in + 3);
      anyBorder = _mm256_or_si256(
          anyBorder, _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, borders),
                                                     _mm256_cmpeq_epi8(b, borders)),
                                     _mm256_or_si256(_mm256_cmpeq_epi8(c, borders),
                                                     _mm256_cmpeq_epi8(d, borders))));
      if constexpr (!kToPaint)
        allPaint = _mm256_and_si256(
            allPaint, _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, paints),
                                                        _mm256_cmpeq_epi8(b, paints)),
                                       _mm256_and_si256(_mm256_cmpeq_epi8(c, paints),
                                                        _mm256_cmpeq_epi8(d, paints))));
    }
    auto take = [&](size_t at) __attribute__((always_inline, target("avx2"))) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
      anyBorder = _mm256_or_si256(anyBorder, _mm256_cmpeq_epi8(v, borders));
      if constexpr (!kToPaint)
        allPaint = _mm256_and_si256(allPaint, _mm256_cmpeq_epi8(v, paints));
    };
    // The rest (under 128) in straight code: whole blocks, then the last 32 overlapping.
    if (const size_t rest = n - i; rest > 0) {
      if (rest > 32) take(i);
      if (rest > 64) take(i + 32);
      if (rest > 96) take(i + 64);
      take(n - 32);
    }
    if (_mm256_movemask_epi8(anyBorder) != 0) {
      // All border just there (a region's last row, most often) stops it; else it is no walk.
      __m256i allBorder = _mm256_set1_epi8(-1);
      for (i = 0;; i += 32) {
        const size_t at = i + 32 < n ? i : n - 32;
        allBorder = _mm256_and_si256(
            allBorder,
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at)), borders));
        if (at == n - 32) break;
      }
      return _mm256_movemask_epi8(allBorder) == -1 ? painted : -1;
    }
    if (--budget < 0) return -1;
    ++painted;
    if constexpr (!kToPaint)
      if (_mm256_movemask_epi8(allPaint) == -1) break;  // painted, and spreads no further
  }
  return painted;
}

// The same span's pixels over `rows` rows `step` bytes apart, in the paint colour.
__attribute__((target("avx2"))) void FillColumnAvx2(uint8_t* p, ptrdiff_t step, int rows,
                                                    size_t n, uint8_t paint) {
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  for (int r = 0; r < rows; ++r, p += step) {
    auto* out = reinterpret_cast<__m256i*>(p);
    size_t i = 0;
    for (; i + 128 <= n; i += 128, out += 4) {
      _mm256_storeu_si256(out, paints);
      _mm256_storeu_si256(out + 1, paints);
      _mm256_storeu_si256(out + 2, paints);
      _mm256_storeu_si256(out + 3, paints);
    }
    if (const size_t rest = n - i; rest > 0) {
      if (rest > 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), paints);
      if (rest > 64) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 32), paints);
      if (rest > 96) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 64), paints);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), paints);
    }
  }
}

// 32 pixels or more of one colour, 32 bytes a store, the last overlapping those before.
__attribute__((target("avx2"))) void FillSpanAvx2(uint8_t* p, size_t n, uint8_t paint) {
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  size_t i = 0;
  auto* out = reinterpret_cast<__m256i*>(p);
  for (; i + 128 <= n; i += 128, out += 4) {
    _mm256_storeu_si256(out, paints);
    _mm256_storeu_si256(out + 1, paints);
    _mm256_storeu_si256(out + 2, paints);
    _mm256_storeu_si256(out + 3, paints);
  }
  for (; i + 32 <= n; i += 32, ++out) _mm256_storeu_si256(out, paints);
  if (i < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), paints);
}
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

// What the row a span walks to holds just where the span is, read only: open from border to
// border (and whether painting it would change it), border all along, or anything else.
enum class RowAhead { kChanges, kUnchanged, kAllBorder, kOther };
RowAhead LookAhead(const uint8_t* row, int first, int length, uint8_t paint, uint8_t border) {
  const int last = first + length - 1;
  if (first != kClipLeft && row[first - 1] != border) return RowAhead::kOther;
  if (last != kClipRight && row[last + 1] != border) return RowAhead::kOther;
#if defined(KARVELLON_AVX2_FILL)
  if (length >= 32 && kAvx2) {
    auto* span = const_cast<uint8_t*>(row + first);  // read only: nothing is stored
    const auto n = static_cast<size_t>(length);
    switch (paint == border ? WalkSpanAvx2<true, false>(span, n, paint, border)
                            : WalkSpanAvx2<false, false>(span, n, paint, border)) {
      case SpanWalk::kPainted:
        return RowAhead::kChanges;
      case SpanWalk::kPaintedUnchanged:
        return RowAhead::kUnchanged;
      case SpanWalk::kAllBorder:
        return RowAhead::kAllBorder;
      case SpanWalk::kSomeBorder:
        return RowAhead::kOther;
    }
  }
#endif
  const SpanScan scan = ScanSpan(row + first, static_cast<size_t>(length), paint, border);
  if (scan.border)
    return SkipBorder(row + first, static_cast<size_t>(length), border) ==
                   static_cast<size_t>(length)
               ? RowAhead::kAllBorder
               : RowAhead::kOther;
  return scan.changed ? RowAhead::kChanges : RowAhead::kUnchanged;
}

// A span's pixels in the paint colour.
void FillSpan(uint8_t* p, size_t n, uint8_t paint) {
#if defined(KARVELLON_AVX2_FILL)
  if (n >= 32 && kAvx2) {
    FillSpanAvx2(p, n, paint);
    return;
  }
#endif
  FillRun(p, n, paint);
}

// num / den rounded to the nearest integer, halves away from zero; den is never 0.
int RoundedQuotient(int64_t num, int64_t den) {
  // The sign is moved to the numerator so that the halves rule works on magnitudes: -5 / 2 gives
  // (10 + 2) / 4 = 3, hence -3.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const int64_t magnitude = (2 * std::llabs(num) + den) / (2 * den);
  return static_cast<int>(num < 0 ? -magnitude : magnitude);
}

// Moves endpoints onto the clip edges until the line lies inside; false when nothing is left.
bool ClipLine(int& x1, int& y1, int& x2, int& y2) {
  // Most lines lie wholly inside: one unsigned compare per coordinate says so.
  constexpr auto kWide = static_cast<unsigned>(kClipRight - kClipLeft);
  constexpr auto kTall = static_cast<unsigned>(kClipBottom - kClipTop);
  // A coordinate below its edge gives a negative difference, which becomes a huge unsigned value
  // and fails the same compare that catches the far edge.
  if (static_cast<unsigned>(x1 - kClipLeft) <= kWide &&
      static_cast<unsigned>(x2 - kClipLeft) <= kWide &&
      static_cast<unsigned>(y1 - kClipTop) <= kTall && static_cast<unsigned>(y2 - kClipTop) <= kTall)
    return true;
  for (;;) {
    const unsigned code1 = Outcode(x1, y1);
    const unsigned code2 = Outcode(x2, y2);
    if ((code1 | code2) == 0) return true;
    if ((code1 & code2) != 0) return false;
    // One endpoint moves per pass, the first while it is outside. A point beyond a corner takes
    // two passes or more: its x is settled first, then its outcode is worked out afresh.
    const bool first = code1 != 0;
    int& x = first ? x1 : x2;
    int& y = first ? y1 : y2;
    const int otherX = first ? x2 : x1;
    const int otherY = first ? y2 : y1;
    const unsigned code = first ? code1 : code2;
    if ((code & (kBeyondLeft | kBeyondRight)) != 0) {
      const int edge = (code & kBeyondLeft) != 0 ? kClipLeft : kClipRight;
      // The other coordinate must be moved before x becomes the edge, since the slope uses the old
      // x. The divisor can't be 0: the other end is not beyond this edge, or the AND test would
      // have ended the loop. The product is 64-bit because two 16-bit spans can exceed an int.
      // With an edge at 0, (-10, 0) to (10, 5) gives y = 50 / 20, rounded to 3.
      y += RoundedQuotient(int64_t{otherY - y} * (edge - x), otherX - x);
      x = edge;
    } else {
      const int edge = (code & kBeyondTop) != 0 ? kClipTop : kClipBottom;
      x += RoundedQuotient(int64_t{otherX - x} * (edge - y), otherY - y);
      y = edge;
    }
  }
}

// The line rule from the start pixel: major + 1 pixels, e starting at 4·minor − major. A styled
// line rotates the pattern once per pixel; returns the number of pixels written.
template <bool kStyled>
int RasterLine(uint8_t* pixel, int major, int minor, ptrdiff_t majorStep, ptrdiff_t diagonalStep,
               uint8_t colour, uint16_t& style) {
  const int straightGain = 4 * minor;
  const int diagonalGain = 4 * (minor - major);
  // For major 4 and minor 2, e starts at 4 and alternates with -4, so the steps are diagonal,
  // straight, diagonal, straight: five pixels, ending two rows or columns over. The caller must
  // pass minor no greater than major.
  int e = 4 * minor - major;
  int written = 0;
  for (int i = 0;; ++i) {
    if constexpr (kStyled) {
      // The top bit decides the pixel and re-enters at the bottom. The style is a reference, so
      // the next line drawn with it goes on where this one's pattern stopped.
      const bool on = (style & 0x8000) != 0;
      style = static_cast<uint16_t>((style << 1) | (on ? 1 : 0));
      if (on) {
        *pixel = colour;
        ++written;
      }
    } else {
      *pixel = colour;
    }
    // Leaving before the step keeps the pointer from moving past the last pixel, which may be the
    // last of the picture.
    if (i == major) break;
    if (e < 0) {
      e += straightGain;
      pixel += majorStep;
    } else {
      e += diagonalGain;
      pixel += diagonalStep;
    }
  }
  return kStyled ? written : major + 1;
}

}  // namespace

Point RealPoint(float x, float y) {
  return Point{RoundCoordinate(x), RoundCoordinate(y)};
}

uint8_t ReduceColour(int value) {
  // 256 becomes 0, while 17 and -1 (low byte 255) both become 15.
  const int low = value & 0xFF;
  return static_cast<uint8_t>(low > 15 ? 15 : low);
}

DrawingSurface::DrawingSurface(VirtualClock& clock) : DrawingSurface(clock, kPaintQueueCapacity) {}

// The slack bytes follow the picture and are background like it. A capacity of 0 is raised to 1 so
// that the ring has at least one slot.
DrawingSurface::DrawingSurface(VirtualClock& clock, size_t paintQueueCapacity)
    : clock_(clock),
      pixels_(kScreenPixels + kPixelSlack, kBackground),
      paintQueueCapacity_(std::max<size_t>(paintQueueCapacity, 1)) {}

void DrawingSurface::NotInGraphics() {
  RaiseFault(kIllegalFunctionCall);
}

void DrawingSurface::TakePoint(Point p) {
  // Both fractions go back to the pixel's centre value, so a fractional position left by SetPen
  // does not survive a drawing call.
  pen_ = Pen{p.x, p.y, 128, 128};
}

void DrawingSurface::ResetState() {
  pen_ = Pen{static_cast<int16_t>(kClipLeft + (kClipRight - kClipLeft + 1) / 2),
             static_cast<int16_t>(kClipTop + (kClipBottom - kClipTop + 1) / 2), 128, 128};
  lineStyle_ = 0xFFFF;
  macro_ = MacroState{};
  colour_ = kForeground;
}

void DrawingSurface::EnterGraphicsMode() {
  graphics_ = true;
  FillWide(pixels_.data(), static_cast<size_t>(kScreenPixels), kBackground);
  ResetState();
}

void DrawingSurface::LeaveGraphicsMode() {
  // Only the flag changes: the pixels stay readable, and the pen and colour are reset by the next
  // EnterGraphicsMode.
  graphics_ = false;
}

void DrawingSurface::ClearScreen() {
  RequireGraphics();
  FillWide(pixels_.data(), static_cast<size_t>(kScreenPixels), kBackground);
  ResetState();
}

float DrawingSurface::QueryPen(int16_t selector) const {
  RequireGraphics();
  if (selector < 0 || selector > 3) RaiseFault(kIllegalFunctionCall);
  // The low bit picks the axis: 0 and 2 answer x, 1 and 3 answer y.
  return static_cast<float>((selector & 1) != 0 ? pen_.y : pen_.x);
}

void DrawingSurface::Line(Point a, Point b) {
  int x1 = a.x;
  int y1 = a.y;
  int x2 = b.x;
  int y2 = b.y;
  if (!ClipLine(x1, y1, x2, y2)) return;
  // Running left to right leaves only the row step's sign to vary. A patterned line therefore
  // starts its pattern at its left end, whichever endpoint was given first; an upright one is not
  // swapped and starts at a.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int dy = std::abs(y2 - y1);
  const ptrdiff_t yStep = y2 >= y1 ? kScreenWidth : -kScreenWidth;
  uint8_t* start = Row(y1) + x1;
  int written = 0;
  if (lineStyle_ == 0xFFFF) {
    // Solid: rotating the pattern changes nothing, so runs need no per-pixel bookkeeping.
    if (dy == 0) {
      FillRun(start, static_cast<size_t>(dx) + 1, colour_);
      written = dx + 1;
    } else if (dx == 0) {
      uint8_t* pixel = start;
      // The loop writes dy pixels and the statement after it the last one, so the pointer never
      // steps beyond the line's end.
      for (int i = 0; i < dy; ++i, pixel += yStep) *pixel = colour_;
      *pixel = colour_;
      written = dy + 1;
    } else if (dy >= dx) {
      written = RasterLine<false>(start, dy, dx, yStep, yStep + 1, colour_, lineStyle_);
    } else {
      written = RasterLine<false>(start, dx, dy, 1, yStep + 1, colour_, lineStyle_);
    }
  } else if (dy >= dx) {
    written = RasterLine<true>(start, dy, dx, yStep, yStep + 1, colour_, lineStyle_);
  } else {
    written = RasterLine<true>(start, dx, dy, 1, yStep + 1, colour_, lineStyle_);
  }
  // Only pixels really written are charged: clipped parts and the gaps of a pattern cost nothing.
  clock_.Charge(written * kCosts.pixel);
}

void DrawingSurface::DrawLine(Point p1, Point p2, int16_t colour, int16_t style) {
  RequireGraphics();
  TakePoint(p2);
  colour_ = SettleColour(colour);
  lineStyle_ = static_cast<uint16_t>(style);
  Line(p1, p2);
  // The style holds for this call alone. Left in place, it would pattern later Stroke calls, which
  // draw with whatever lineStyle_ holds.
  lineStyle_ = 0xFFFF;
}

void DrawingSurface::DrawBox(Point p1, Point p2, int16_t colour, int16_t style) {
  RequireGraphics();
  TakePoint(p2);
  colour_ = SettleColour(colour);
  lineStyle_ = static_cast<uint16_t>(style);
  // The order of the sides shows in a patterned box, as each side carries on the rotation left by
  // the one before. Clipped pixels do not advance it. Corners belong to two sides, so a solid box
  // writes and charges them twice.
  Line({p1.x, p2.y}, {p2.x, p2.y});
  Line({p1.x, p1.y}, {p2.x, p1.y});
  Line({p2.x, p1.y}, {p2.x, p2.y});
  Line({p1.x, p1.y}, {p1.x, p2.y});
  lineStyle_ = 0xFFFF;
}

void DrawingSurface::FillBox(Point p1, Point p2, int16_t colour) {
  RequireGraphics();
  TakePoint(p2);
  colour_ = SettleColour(colour);
  int left = std::min(p1.x, p2.x);
  int right = std::max(p1.x, p2.x);
  int top = std::min(p1.y, p2.y);
  int bottom = std::max(p1.y, p2.y);
  // This must come before the clamping: a box wholly to one side would otherwise end with right
  // below left, and its width would wrap to a huge size_t. The pen and colour have changed even
  // when nothing is drawn.
  if (right < kClipLeft || left > kClipRight || bottom < kClipTop || top > kClipBottom) return;
  left = std::max(left, kClipLeft);
  right = std::min(right, kClipRight);
  top = std::max(top, kClipTop);
  bottom = std::min(bottom, kClipBottom);
  const size_t width = static_cast<size_t>(right - left) + 1;
  uint8_t* row = Row(top) + left;
  if (width == kScreenWidth) {
    // Full rows lie end to end: fill a band at a time, charged per band so that a viewer still
    // sees a large box appear.
    constexpr int kBandRows = 16;
    for (int y = top; y <= bottom; y += kBandRows) {
      // The last band may be short: 40 rows go as 16, 16 and 8.
      const int rows = std::min(kBandRows, bottom - y + 1);
      FillWide(Row(y), static_cast<size_t>(rows) * kScreenWidth, colour_);
      clock_.Charge(static_cast<Nanos>(rows) * kScreenWidth * kCosts.pixel);
    }
    return;
  }
  const Nanos rowCost = static_cast<Nanos>(width) * kCosts.pixel;
  const Nanos boxCost = rowCost * (bottom - top + 1);
  if (!clock_.SyncWithin(boxCost)) {
    // No sync point within the box: no one can see it half drawn.
    if (width <= 32) {
      for (int y = top; y <= bottom; ++y, row += kScreenWidth) FillShortRun(row, width, colour_);
    } else {
      for (int y = top; y <= bottom; ++y, row += kScreenWidth) FillRun(row, width, colour_);
    }
    clock_.Charge(boxCost);
    return;
  }
  for (int y = top; y <= bottom; ++y, row += kScreenWidth) {
    FillRun(row, width, colour_);
    // Charged row by row so that a viewer sees a large box appear.
    clock_.Charge(rowCost);
  }
}

void DrawingSurface::DrawCircle(Point centre, float radius, int16_t colour) {
  RequireGraphics();
  TakePoint(centre);
  // signbit also refuses -0.0, which a compare with 0 would let through. The pen is already at the
  // centre when this or the overflow below is raised.
  if (std::signbit(radius) || colour < kOmitted) RaiseFault(kIllegalFunctionCall);
  const float rounded = std::nearbyint(radius);
  if (!(rounded <= 32767.0f)) RaiseFault(kOverflow);
  colour_ = SettleColour(colour);
  const int cx = centre.x;
  const int cy = centre.y;
  const uint8_t ink = colour_;
  Nanos written = 0;
  auto plot = [&](int px, int py) {
    if (!OnSurface(px, py)) return;
    *(Row(py) + px) = ink;
    ++written;
  };
  int x = 0;
  int y = static_cast<int>(rounded);
  // The midpoint rule walks one eighth of the circle, and plot mirrors it eight ways. For radius
  // 3, (x, y) goes (0, 3), (1, 3), (2, 2) while d goes -2, 1, 2, and the walk stops once x reaches
  // y.
  int d = 1 - y;
  for (;;) {
    // Mirrored points can coincide, and each write counts towards the charge: radius 0 writes the
    // centre eight times. The order of the eight does not affect the picture, as all use one ink.
    plot(cx + y, cy - x);
    plot(cx - x, cy - y);
    plot(cx - y, cy + x);
    plot(cx + x, cy + y);
    plot(cx + x, cy - y);
    plot(cx - y, cy - x);
    plot(cx - x, cy + y);
    plot(cx + y, cy + x);
    if (x >= y) break;
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  clock_.Charge(written * kCosts.pixel);
}

void DrawingSurface::FloodPaint(Point seed, int16_t paint, int16_t border) {
  RequireGraphics();
  colour_ = SettleColour(paint);
  const uint8_t borderColour = border == kOmitted ? colour_ : ReduceColour(border);
  TakePoint(seed);
  if (!OnSurface(seed.x, seed.y)) return;
  Flood(seed.x, seed.y, colour_, borderColour);
}

void DrawingSurface::PaintAt(Point seed, uint8_t paint, uint8_t border) {
  RequireGraphics();
  colour_ = paint;
  if (!OnSurface(seed.x, seed.y)) return;
  Flood(seed.x, seed.y, paint, border);
}

void DrawingSurface::Stroke(Point from, Point to) {
  RequireGraphics();
  // Most strokes are solid, level or upright and wholly on the surface: drawn here as the line
  // would draw them (a run, or a column of pixels), without its general setup.
  constexpr auto kWide = static_cast<unsigned>(kClipRight - kClipLeft);
  constexpr auto kTall = static_cast<unsigned>(kClipBottom - kClipTop);
  if (lineStyle_ == 0xFFFF && static_cast<unsigned>(from.x - kClipLeft) <= kWide &&
      static_cast<unsigned>(to.x - kClipLeft) <= kWide &&
      static_cast<unsigned>(from.y - kClipTop) <= kTall &&
      static_cast<unsigned>(to.y - kClipTop) <= kTall) {
    if (from.y == to.y) {
      const int left = std::min(from.x, to.x);
      const int pixels = std::abs(to.x - from.x) + 1;
      uint8_t* const start = Row(from.y) + left;
      if (pixels <= 32) {
        FillShortRun(start, static_cast<size_t>(pixels), colour_);
      } else {
        FillRun(start, static_cast<size_t>(pixels), colour_);
      }
      clock_.Charge(pixels * kCosts.pixel);
      return;
    }
    if (from.x == to.x) {
      const uint8_t ink = colour_;
      const int top = std::min(from.y, to.y);
      const int pixels = std::abs(to.y - from.y) + 1;
      uint8_t* pixel = Row(top) + from.x;
      int i = 0;
      // Four rows a turn, the rest singly below: 10 pixels take two turns and two single writes.
      for (; i + 4 <= pixels; i += 4, pixel += 4 * kScreenWidth) {
        pixel[0] = ink;
        pixel[kScreenWidth] = ink;
        pixel[2 * kScreenWidth] = ink;
        pixel[3 * kScreenWidth] = ink;
      }
      for (; i < pixels; ++i, pixel += kScreenWidth) *pixel = ink;
      clock_.Charge(pixels * kCosts.pixel);
      return;
    }
  }
  // Patterned, sloping or partly clipped strokes end up here; the shortcuts above charge the same
  // pixel counts Line would.
  Line(from, to);
}

void DrawingSurface::WriteCellRow(int x, int y, uint8_t bits, uint8_t foreground,
                                  uint8_t background) {
  if (y < kClipTop || y > kClipBottom) return;
  uint8_t* row = Row(y);
  if (x >= kClipLeft && x + 8 <= kClipRight + 1) {
    // All 8 pixels in one store: the row's bits chose foreground or background byte by byte.
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    const uint64_t mask = kCellRowMasks[bits];
    // Multiplying by kEveryByte copies the colour into all eight bytes, and the mask then picks
    // one or the other for each pixel. With bits 0x81, only the first and last bytes take the
    // foreground.
    const uint64_t ink = (mask & (kEveryByte * foreground)) | (~mask & (kEveryByte * background));
    std::memcpy(row + x, &ink, sizeof ink);
  } else {
    for (int i = 0; i < 8; ++i) {
      const int px = x + i;
      if (px < kClipLeft || px > kClipRight) continue;
      row[px] = (bits & (0x80 >> i)) != 0 ? foreground : background;
    }
  }
  // The charge is for eight pixels even when some columns were clipped, but a row above or below
  // the surface has returned uncharged.
  clock_.Charge(8 * kCosts.pixel);
}

void DrawingSurface::WriteCell(int x, int y, std::span<const uint8_t, 16> rows,
                               uint8_t foreground, uint8_t background) {
  const Nanos cellCost = static_cast<Nanos>(rows.size()) * 8 * kCosts.pixel;
  const bool inside = x >= kClipLeft && x + 8 <= kClipRight + 1 && y >= kClipTop &&
                      y + static_cast<int>(rows.size()) <= kClipBottom + 1;
  if (inside && !clock_.SyncWithin(cellCost)) {
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    const uint64_t ink = kEveryByte * foreground;
    const uint64_t paper = kEveryByte * background;
    uint8_t* at = Row(y) + x;
    uint64_t upper, lower;
    std::memcpy(&upper, rows.data(), sizeof upper);
    std::memcpy(&lower, rows.data() + sizeof upper, sizeof lower);
    // One test of all 16 rows at once spares a blank cell the table lookups.
    if ((upper | lower) == 0) {
      // A blank (a space, most often): every row is background.
      for (size_t line = 0; line < rows.size(); ++line, at += kScreenWidth)
        std::memcpy(at, &paper, sizeof paper);
      clock_.Charge(cellCost);
      return;
    }
    for (const uint8_t bits : rows) {
      const uint64_t mask = kCellRowMasks[bits];
      const uint64_t row = (mask & ink) | (~mask & paper);
      std::memcpy(at, &row, sizeof row);
      at += kScreenWidth;
    }
    clock_.Charge(cellCost);
    return;
  }
  // Each row charges itself here, so a sync point within the cell finds the rows so far written
  // and the later ones not.
  for (size_t line = 0; line < rows.size(); ++line)
    WriteCellRow(x, y + static_cast<int>(line), rows[line], foreground, background);
}

bool DrawingSurface::WriteCellPixels(int x, int y, std::span<const uint8_t, 128> pixels) {
  constexpr Nanos kCellCost = 16 * 8 * kCosts.pixel;
  if (x < kClipLeft || x + 8 > kClipRight + 1 || y < kClipTop || y + 16 > kClipBottom + 1 ||
      clock_.SyncWithin(kCellCost))
    return false;
  uint8_t* at = Row(y) + x;
#if defined(__SSE2__)
  // Two rows a load.
  for (size_t line = 0; line < 16; line += 2, at += 2 * kScreenWidth) {
    // Unaligned loads and stores are needed, as neither the cell's data nor x need be a multiple
    // of 16. The low half goes to the upper row and the high half, moved down, to the next. Each
    // store writes just 8 bytes, so pixels right of the cell are untouched.
    const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + 8 * line));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), rows);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + kScreenWidth), _mm_unpackhi_epi64(rows, rows));
  }
#else
  for (size_t line = 0; line < 16; ++line, at += kScreenWidth)
    std::memcpy(at, pixels.data() + 8 * line, 8);
#endif
  clock_.Charge(kCellCost);
  return true;
}

// Paints from x rightwards through open pixels; x itself must be open.
DrawingSurface::PaintedRun DrawingSurface::PaintRight(uint8_t* row, int x, uint8_t paint,
                                                      uint8_t border) {
  uint8_t* start = row + x;
  const OpenRun run = ScanOpenRun(start, static_cast<size_t>(kScreenWidth - x), paint, border);
  FillRun(start, run.length, paint);
  clock_.Charge(static_cast<Nanos>(run.length) * kCosts.pixel);
  return {x + static_cast<int>(run.length) - 1, run.changed};
}

// Paints from x leftwards through open pixels; the run is empty when x is not open. Returns
// the leftmost painted column (x + 1 when empty).
[[gnu::always_inline]] inline DrawingSurface::PaintedRun DrawingSurface::PaintLeft(
    uint8_t* row, int x, uint8_t paint, uint8_t border) {
  int left = x;
  bool changed = false;
  while (left >= kClipLeft && row[left] != border) {
    changed = changed || row[left] != paint;
    row[left] = paint;
    --left;
  }
  clock_.Charge(static_cast<Nanos>(x - left) * kCosts.pixel);
  return {left + 1, changed};
}

// In line where it is used: a paint queues an entry for most rows that are not a walk.
[[gnu::always_inline]] inline void DrawingSurface::PushPaintEntry(int y, int first, int length,
                                                                  int direction) {
  if (paintCount_ == paintQueueCapacity_) RaiseFault(kOutOfMemory);
  size_t slot = paintHead_ + paintCount_;
  if (slot >= paintQueueCapacity_) slot -= paintQueueCapacity_;
  paintQueue_[slot].entry = PaintEntry{static_cast<int16_t>(y), static_cast<int16_t>(first),
                                 static_cast<int16_t>(length), static_cast<int8_t>(direction)};
  ++paintCount_;
}

void DrawingSurface::Flood(int x, int y, uint8_t paint, uint8_t border) {
  uint8_t* row = Row(y);
  if (row[x] == border) return;
  if (paintQueueCapacity_ > SmallPaint::kQueueCapacity) {
    // A small region (the marker's parts, say) is worked out first and then written at once,
    // when no one can see it half painted.
    if (!smallPaint_) smallPaint_ = std::make_unique<SmallPaint>();
    if (smallPaint_->Trace(pixels_.data(), x, y, paint, border)) {
      const Nanos cost = smallPaint_->Written() * kCosts.pixel;
      if (!clock_.SyncWithin(cost)) {
        smallPaint_->Apply(pixels_.data(), paint);
        clock_.Charge(cost);
        return;
      }
    }
  }
  FloodRows(x, y, paint, border);
}

// The seed row's span walking up and down from row y to rows where it stops, with nothing ever
// queued (a box, the whole screen): those rows come out the same in whatever order they are
// painted, so when no sync point falls within them (no one can see the order) they are found
// first and painted at once. False, with nothing painted, when the paint is not such a walk,
// or is longer than the time to the next sync point.
bool DrawingSurface::WalkAtOnce(int y, int first, int length, uint8_t paint, uint8_t border) {
  const Nanos rowCost = static_cast<Nanos>(length) * kCosts.pixel;
  int64_t budget = (clock_.UntilSync() - 1) / rowCost;  // rows that can be charged unseen
  int reach[2] = {0, 0};                                 // rows painted up, down
#if defined(KARVELLON_AVX2_FILL)
  if (length >= 32 && kAvx2) {
    const bool checkLeft = first != kClipLeft;
    const bool checkRight = first + length - 1 != kClipRight;
    const auto n = static_cast<size_t>(length);
    const auto walk = paint == border ? WalkColumnAvx2<true> : WalkColumnAvx2<false>;
    // (Rows past the screen's edge are never read: the walk there has no rows.)
    const uint8_t* const seed = Row(y) + first;
    reach[0] = y == kClipTop ? 0
                             : walk(seed - kScreenWidth, -kScreenWidth, y - kClipTop, n,
                                    checkLeft, checkRight, paint, border, budget);
    if (reach[0] < 0) return false;
    reach[1] = y == kClipBottom ? 0
                                : walk(seed + kScreenWidth, kScreenWidth, kClipBottom - y, n,
                                       checkLeft, checkRight, paint, border, budget - reach[0]);
    if (reach[1] < 0) return false;
    if (reach[0] > 0) FillColumnAvx2(Row(y - reach[0]) + first, kScreenWidth, reach[0], n, paint);
    if (reach[1] > 0) FillColumnAvx2(Row(y + 1) + first, kScreenWidth, reach[1], n, paint);
    clock_.Charge((reach[0] + reach[1]) * rowCost);
    return true;
  }
#endif
  for (int side = 0; side < 2; ++side) {
    const int direction = side == 0 ? -1 : +1;
    for (int r = y + direction;; r += direction) {
      if (r < kClipTop || r > kClipBottom) break;
      const RowAhead ahead = LookAhead(Row(r), first, length, paint, border);
      if (ahead == RowAhead::kOther) return false;
      if (ahead == RowAhead::kAllBorder) break;
      if (--budget < 0) return false;
      ++reach[side];
      if (ahead == RowAhead::kUnchanged) break;  // painted, and spreads no further
    }
  }
  for (int r = y - reach[0]; r <= y + reach[1]; ++r)
    if (r != y) FillSpan(Row(r) + first, static_cast<size_t>(length), paint);
  clock_.Charge((reach[0] + reach[1]) * rowCost);
  return true;
}

void DrawingSurface::FloodRows(int x, int y, uint8_t paint, uint8_t border) {
  uint8_t* row = Row(y);
  if (!paintQueue_) paintQueue_ = std::make_unique<PaintSlot[]>(paintQueueCapacity_);
  paintHead_ = 0;
  paintCount_ = 0;

  const int right = PaintRight(row, x, paint, border).end;
  const int left = PaintLeft(row, x - 1, paint, border).end;
  const int length = right - left + 1;
  // The span walking now, and the one that would wait alone at the head of the queue, held
  // here instead while the queue is empty: two spans walking by turns (up and down from the
  // seed, say) swap in registers rather than through the queue's memory on every row. They
  // are plain numbers, never a PaintEntry in memory, whose narrow fields written one by one
  // and read back whole would stall the loads.
  if (paintQueueCapacity_ > 1 && WalkAtOnce(y, left, length, paint, border)) return;
  int spanY = y, spanFirst = left, spanLength = length, spanDirection = -1;
  int heldY = y, heldFirst = left, heldLength = length, heldDirection = +1;
  bool holding = paintQueueCapacity_ > 1;
  if (!holding) PushPaintEntry(y, left, length, +1);
  for (;;) {
    // A span walks on while each next row is open just where it is, from border to border: the
    // one entry such a row would queue is the same span a row on. Queued behind what waits, it
    // comes next when nothing or one entry waits, so then it is taken at once without the
    // queue; the rows are painted in the order the queue gives them.
    for (;;) {
      const int next = spanY + spanDirection;
      if (next < kClipTop || next > kClipBottom) break;
      const Walk walk = WalkRow(Row(next), spanFirst, spanLength, paint, border);
      if (walk == Walk::kStops) break;
      if (walk == Walk::kOther) {
        // What the row queues comes after the entry held.
        if (holding) {
          PushPaintEntry(heldY, heldFirst, heldLength, heldDirection);
          holding = false;
        }
        ProcessPaintEntry(PaintEntry{static_cast<int16_t>(spanY), static_cast<int16_t>(spanFirst),
                                     static_cast<int16_t>(spanLength),
                                     static_cast<int8_t>(spanDirection)},
                          paint, border);
        break;
      }
      spanY = next;
      if (!holding) {
        if (paintCount_ == 0) continue;
        if (paintCount_ > 1 || paintQueueCapacity_ == 1) {
          PushPaintEntry(spanY, spanFirst, spanLength, spanDirection);
          break;
        }
        const PaintEntry waiting = paintQueue_[paintHead_].entry;
        paintCount_ = 0;
        holding = true;
        heldY = waiting.y;
        heldFirst = waiting.first;
        heldLength = waiting.length;
        heldDirection = waiting.direction;
      }
      std::swap(spanY, heldY);
      std::swap(spanFirst, heldFirst);
      std::swap(spanLength, heldLength);
      std::swap(spanDirection, heldDirection);
    }
    if (holding) {
      spanY = heldY;
      spanFirst = heldFirst;
      spanLength = heldLength;
      spanDirection = heldDirection;
      holding = false;
      continue;
    }
    if (paintCount_ == 0) return;
    const PaintEntry entry = paintQueue_[paintHead_].entry;
    if (++paintHead_ == paintQueueCapacity_) paintHead_ = 0;
    --paintCount_;
    spanY = entry.y;
    spanFirst = entry.first;
    spanLength = entry.length;
    spanDirection = entry.direction;
  }
}

[[gnu::always_inline]] inline DrawingSurface::Walk DrawingSurface::WalkRow(
    uint8_t* row, int first, int length, uint8_t paint, uint8_t border) {
  const int last = first + length - 1;
#if defined(__SSE2__)
  // 1 to 14 in one compare; said so, the hardened build's fortified fill sees no size past it.
  if (const auto n = static_cast<unsigned>(length); n - 1 < 14 && first > kClipLeft &&
                                                    last < kClipRight) {
    // A short span and the pixel at each end of it in one load (which the screen's slack keeps
    // inside): bit 0 and bit length + 1 are the ends, the bits between the span.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + first - 1));
    const auto borders = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(border)))));
    const unsigned ends = 1u | (2u << n);
    const unsigned span = (2u << n) - 2;
    if ((borders & ends) != ends) return Walk::kOther;
    if ((borders & span) != 0) return (borders & span) == span ? Walk::kStops : Walk::kOther;
    // Where border and paint are one colour, a span without border is all unpainted.
    const bool changed =
        paint == border ||
        (static_cast<unsigned>(_mm_movemask_epi8(
             _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(paint))))) & span) != span;
    FillRun(row + first, n, paint);
    clock_.Charge(static_cast<Nanos>(n) * kCosts.pixel);
    return changed ? Walk::kOn : Walk::kStops;
  }
#endif
  if (first != kClipLeft && row[first - 1] != border) return Walk::kOther;
  if (last != kClipRight && row[last + 1] != border) return Walk::kOther;
#if defined(KARVELLON_AVX2_FILL)
  if (length >= 32 && kAvx2) {
    const auto walk = paint == border ? WalkSpanAvx2<true> : WalkSpanAvx2<false>;
    switch (walk(row + first, static_cast<size_t>(length), paint, border)) {
      case SpanWalk::kPainted:
        clock_.Charge(static_cast<Nanos>(length) * kCosts.pixel);
        return Walk::kOn;
      case SpanWalk::kPaintedUnchanged:
        clock_.Charge(static_cast<Nanos>(length) * kCosts.pixel);
        return Walk::kStops;
      case SpanWalk::kAllBorder:
        return Walk::kStops;
      case SpanWalk::kSomeBorder:
        return Walk::kOther;
    }
  }
#endif
  const SpanScan scan = ScanSpan(row + first, static_cast<size_t>(length), paint, border);
  if (scan.border) {
    // A row of border just where the span is (a region's last row, most often) holds nothing
    // the general case would paint or queue: the span stops here.
    if (row[first] == border &&
        SkipBorder(row + first, static_cast<size_t>(length), border) == static_cast<size_t>(length))
      return Walk::kStops;
    return Walk::kOther;
  }
  // Painted as the general case paints it: the whole span, charged as one run.
  FillRun(row + first, static_cast<size_t>(length), paint);
  clock_.Charge(static_cast<Nanos>(length) * kCosts.pixel);
  return scan.changed ? Walk::kOn : Walk::kStops;
}

void DrawingSurface::ProcessPaintEntry(const PaintEntry& entry, uint8_t paint, uint8_t border) {
  const int y = entry.y + entry.direction;
  if (y < kClipTop || y > kClipBottom) return;
  uint8_t* row = Row(y);
  const int first = entry.first;
  const int last = first + entry.length - 1;
  int x = first + static_cast<int>(SkipBorder(row + first, entry.length, border));
  if (x > last) return;

  const PaintedRun rightward = PaintRight(row, x, paint, border);
  PaintedRun leftward{x, false};
  if (x == first) leftward = PaintLeft(row, first - 1, paint, border);
  // A run reaching past the entry's left end may open up space back where we came from.
  if (first - leftward.end >= 2 && leftward.changed) {
    PushPaintEntry(y, leftward.end, first - leftward.end, -entry.direction);
  }
  // Only runs that changed the picture spread; that keeps the fill from revisiting rows.
  if (rightward.changed || leftward.changed) {
    PushPaintEntry(y, leftward.end, rightward.end - leftward.end + 1, entry.direction);
  }
  int lastEnd = rightward.end;
  x = rightward.end + 2;  // the pixel after a run is a border pixel or off the surface
  while (x <= last) {
    if (row[x] == border) {
      ++x;
      continue;
    }
    const PaintedRun run = PaintRight(row, x, paint, border);
    if (run.changed) PushPaintEntry(y, x, run.end - x + 1, entry.direction);
    lastEnd = run.end;
    x = run.end + 2;
  }
  // A run reaching 2 or more pixels past the entry's right end may open up space back there.
  if (lastEnd >= last + 2) PushPaintEntry(y, last + 2, lastEnd - last - 1, -entry.direction);
}

}  // namespace karvellon
