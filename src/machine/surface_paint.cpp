// The surface's flood paint: the seed row, small regions worked out first, walks up and down
// painted at once, and the queue of rows.
#include <algorithm>
#include <bit>
#include <memory>

#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "machine/surface.hpp"
#include "machine/surface_runs.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(KARVELLON_AVX2_FILL)
#include <immintrin.h>
#endif

namespace karvellon {

namespace {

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
    const __m128i anyBorder =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(at), borders),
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
    const __m128i anyBorder =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, borders), _mm_cmpeq_epi8(b, borders)),
                     _mm_or_si128(_mm_cmpeq_epi8(c, borders), _mm_cmpeq_epi8(d, borders)));
    if (_mm_movemask_epi8(anyBorder) != 0) break;
    others = _mm_or_si128(
        others, _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, paints), _mm_xor_si128(b, paints)),
                             _mm_or_si128(_mm_xor_si128(c, paints), _mm_xor_si128(d, paints))));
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
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
                              _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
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
      hits = _mm_or_si128(
          hits, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, borders), _mm_cmpeq_epi8(b, borders)),
                             _mm_or_si128(_mm_cmpeq_epi8(c, borders), _mm_cmpeq_epi8(d, borders))));
      others = _mm_or_si128(
          others, _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, paints), _mm_xor_si128(b, paints)),
                               _mm_or_si128(_mm_xor_si128(c, paints), _mm_xor_si128(d, paints))));
    }
    for (; i + 16 <= n; i += 16) take(load(i));
    if (i < n) take(load(n - 16));  // the last 16, overlapping what was seen
    const __m128i zero = _mm_setzero_si128();
    return {_mm_movemask_epi8(hits) != 0,
            _mm_movemask_epi8(_mm_cmpeq_epi8(others, zero)) != 0xFFFF};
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

#if defined(KARVELLON_AVX2_FILL)
// A span of 32 pixels or more, 32 bytes a load or store, 128 a step, the rest (under 128) in
// straight code: whole blocks, then the last 32 overlapping those before.
struct SpanLook {
  bool border;    // holds a border pixel
  bool allPaint;  // every pixel has the paint colour (not looked at when kToPaint)
};
template <bool kToPaint>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) SpanLook LookAtSpanAvx2(
    const uint8_t* p, size_t n, __m256i borders, __m256i paints) {
  __m256i anyBorder = _mm256_setzero_si256();
  __m256i allPaint = _mm256_set1_epi8(-1);
  const auto* in = reinterpret_cast<const __m256i*>(p);
  size_t i = 0;
  for (; i + 128 <= n; i += 128, in += 4) {
    const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1);
    const __m256i c = _mm256_loadu_si256(in + 2), d = _mm256_loadu_si256(in + 3);
    anyBorder = _mm256_or_si256(
        anyBorder,
        _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(a, borders), _mm256_cmpeq_epi8(b, borders)),
            _mm256_or_si256(_mm256_cmpeq_epi8(c, borders), _mm256_cmpeq_epi8(d, borders))));
    if constexpr (!kToPaint)
      allPaint = _mm256_and_si256(
          allPaint,
          _mm256_and_si256(
              _mm256_and_si256(_mm256_cmpeq_epi8(a, paints), _mm256_cmpeq_epi8(b, paints)),
              _mm256_and_si256(_mm256_cmpeq_epi8(c, paints), _mm256_cmpeq_epi8(d, paints))));
  }
  auto take = [&](size_t at) __attribute__((always_inline, target("avx2"))) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    anyBorder = _mm256_or_si256(anyBorder, _mm256_cmpeq_epi8(v, borders));
    if constexpr (!kToPaint) allPaint = _mm256_and_si256(allPaint, _mm256_cmpeq_epi8(v, paints));
  };
  if (const size_t rest = n - i; rest > 0) {
    if (rest > 32) take(i);
    if (rest > 64) take(i + 32);
    if (rest > 96) take(i + 64);
    take(n - 32);
  }
  return {_mm256_movemask_epi8(anyBorder) != 0, _mm256_movemask_epi8(allPaint) == -1};
}

// Whether every pixel of such a span is border (a region's last row, most often).
[[gnu::always_inline]] inline __attribute__((target("avx2"))) bool AllBorderAvx2(const uint8_t* p,
                                                                                 size_t n,
                                                                                 __m256i borders) {
  __m256i allBorder = _mm256_set1_epi8(-1);
  for (size_t i = 0; i + 32 < n; i += 32)
    allBorder = _mm256_and_si256(
        allBorder,
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), borders));
  allBorder = _mm256_and_si256(
      allBorder,
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32)), borders));
  return _mm256_movemask_epi8(allBorder) == -1;
}

// Such a span's pixels in the paint colour.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void StoreSpanAvx2(uint8_t* p,
                                                                                 size_t n,
                                                                                 __m256i paints) {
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

// A span of 32 or more pixels walking on: whether it holds border (and is all border), else
// painted whole. Where border and paint are one colour, a span without border is all
// unpainted, and one compare a pixel says which.
enum class SpanWalk { kPainted, kPaintedUnchanged, kAllBorder, kSomeBorder };
template <bool kToPaint>
__attribute__((target("avx2"))) SpanWalk WalkSpanAvx2(uint8_t* p, size_t n, uint8_t paint,
                                                      uint8_t border) {
  const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  const SpanLook look = LookAtSpanAvx2<kToPaint>(p, n, borders, paints);
  if (look.border)
    return AllBorderAvx2(p, n, borders) ? SpanWalk::kAllBorder : SpanWalk::kSomeBorder;
  StoreSpanAvx2(p, n, paints);
  return !kToPaint && look.allPaint ? SpanWalk::kPaintedUnchanged : SpanWalk::kPainted;
}

// A span of 32 pixels or more walking from row to row `step` bytes apart, over at most `rows`
// rows and `budget` painted ones, read only: how many rows it paints before it stops (the
// last may be one already in the paint colour), or -1 when it meets a row that is neither
// open from border to border just there nor all border (or the budget runs out). The pixel
// before the span and the one after it are border unless the span meets the screen's edge.
template <bool kToPaint>
__attribute__((target("avx2"))) int WalkColumnAvx2(const uint8_t* p, ptrdiff_t step, int rows,
                                                   size_t n, bool checkLeft, bool checkRight,
                                                   uint8_t paint, uint8_t border, int64_t budget) {
  const __m256i borders = _mm256_set1_epi8(static_cast<char>(border));
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  int painted = 0;
  for (; painted < rows; p += step) {
    if ((checkLeft && p[-1] != border) || (checkRight && p[n] != border)) return -1;
    const SpanLook look = LookAtSpanAvx2<kToPaint>(p, n, borders, paints);
    if (look.border) return AllBorderAvx2(p, n, borders) ? painted : -1;
    if (--budget < 0) return -1;
    ++painted;
    if (!kToPaint && look.allPaint) break;  // painted, and spreads no further
  }
  return painted;
}

// The same span's pixels over `rows` rows `step` bytes apart, in the paint colour.
__attribute__((target("avx2"))) void FillColumnAvx2(uint8_t* p, ptrdiff_t step, int rows, size_t n,
                                                    uint8_t paint) {
  const __m256i paints = _mm256_set1_epi8(static_cast<char>(paint));
  for (int r = 0; r < rows; ++r, p += step) StoreSpanAvx2(p, n, paints);
}
#endif

// What the row a span walks to holds just where the span is, read only: open from border to
// border (and whether painting it would change it), border all along, or anything else.
enum class RowAhead { kChanges, kUnchanged, kAllBorder, kOther };
RowAhead LookAhead(const uint8_t* row, int first, int length, uint8_t paint, uint8_t border) {
  const int last = first + length - 1;
  if (first != kClipLeft && row[first - 1] != border) return RowAhead::kOther;
  if (last != kClipRight && row[last + 1] != border) return RowAhead::kOther;
  const SpanScan scan = ScanSpan(row + first, static_cast<size_t>(length), paint, border);
  if (scan.border)
    return SkipBorder(row + first, static_cast<size_t>(length), border) ==
                   static_cast<size_t>(length)
               ? RowAhead::kAllBorder
               : RowAhead::kOther;
  return scan.changed ? RowAhead::kChanges : RowAhead::kUnchanged;
}

}  // namespace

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
[[gnu::always_inline]] inline DrawingSurface::PaintedRun DrawingSurface::PaintLeft(uint8_t* row,
                                                                                   int x,
                                                                                   uint8_t paint,
                                                                                   uint8_t border) {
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
  paintQueue_[slot].entry =
      PaintEntry{static_cast<int16_t>(y), static_cast<int16_t>(first), static_cast<int16_t>(length),
                 static_cast<int8_t>(direction)};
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
  int reach[2] = {0, 0};                                // rows painted up, down
#if defined(KARVELLON_AVX2_FILL)
  if (length >= 32 && kAvx2) {
    const bool checkLeft = first != kClipLeft;
    const bool checkRight = first + length - 1 != kClipRight;
    const auto n = static_cast<size_t>(length);
    const auto walk = paint == border ? WalkColumnAvx2<true> : WalkColumnAvx2<false>;
    // (Rows past the screen's edge are never read: the walk there has no rows.)
    const uint8_t* const seed = Row(y) + first;
    reach[0] = y == kClipTop ? 0
                             : walk(seed - kScreenWidth, -kScreenWidth, y - kClipTop, n, checkLeft,
                                    checkRight, paint, border, budget);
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
    if (r != y) FillRun(Row(r) + first, static_cast<size_t>(length), paint);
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
        ProcessPaintEntry(
            PaintEntry{static_cast<int16_t>(spanY), static_cast<int16_t>(spanFirst),
                       static_cast<int16_t>(spanLength), static_cast<int8_t>(spanDirection)},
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

[[gnu::always_inline]] inline DrawingSurface::Walk DrawingSurface::WalkRow(uint8_t* row, int first,
                                                                           int length,
                                                                           uint8_t paint,
                                                                           uint8_t border) {
  const int last = first + length - 1;
#if defined(__SSE2__)
  // 1 to 14 in one compare; said so, the hardened build's fortified fill sees no size past it.
  if (const auto n = static_cast<unsigned>(length);
      n - 1 < 14 && first > kClipLeft && last < kClipRight) {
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
    const bool changed = paint == border || (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                                 v, _mm_set1_epi8(static_cast<char>(paint))))) &
                                             span) != span;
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
