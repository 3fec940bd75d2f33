// The surface's flood paint: the seed row, then a first-in, first-out queue of entries, each
// naming a row, its columns and a direction. The row an entry leads to is classified first; a
// row open from border to border just under the entry, or all border there, is settled in one
// look, and every other row takes the general case. Runs are charged as they are painted, but
// gathered until their time reaches the next sync point: no one can see the clock between two
// sync points, so the clock syncs exactly where it would had each run been charged alone.
//
// The walk is written once over the leaf scanners (surface_scan.hpp) and compiled once a
// level; a paint picks its level's walk when it starts.
#include <bit>
#include <memory>

#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "machine/surface.hpp"
#include "machine/surface_runs.hpp"
#include "machine/surface_scan.hpp"

namespace karvellon {

namespace {

// The row an entry leads to, under the entry's columns.
enum class RowClass {
  kAllBorder,      // nothing to paint or queue: the entry ends
  kOpenChanges,    // open from border (or the screen's edge) to border: one run, the columns
                   // themselves, queued on in the same direction
  kOpenUnchanged,  // the same, already all in the paint colour: charged as painted, and the
                   // paint goes no further there
  kMixed,          // anything else: the general case
};

struct PaintedRun {
  int end;  // the far end of the run (rightmost, or leftmost for a leftward run)
  bool changed;
};

}  // namespace

// The walk's moving parts: the queue's two ends (entries taken and entries queued since the
// paint began) and what is left of the time to the next sync point when it was last set.
struct WalkEnds {
  size_t head;
  size_t tail;
  Nanos budget;
};

// Each level's walk is two functions (flattened below): the loop, with the rows settled in one
// look, and the general case, out of line. The loop keeps its ends in locals, which stay in
// registers, and hands them over in memory to the general case and back.
#define KARVELLON_WALK inline

template <typename Scan>
class PaintWalk {
 public:
  KARVELLON_WALK PaintWalk(DrawingSurface& surface, uint8_t paint, uint8_t border)
      : pixels_(surface.pixels_.data()),
        queue_(surface.paintQueue_.get()),
        mask_(surface.paintQueueCapacity_ - 1),
        clock_(surface.clock_),
        paint_(paint),
        border_(border) {}

  // `general` is the level's out-of-line call of General.
  template <typename GeneralCase>
  KARVELLON_WALK void Run(int x, int y, GeneralCase general) {
    WalkEnds ends{0, 0, clock_.UntilSync()};
    const int at = y * kScreenWidth;
    uint8_t* row = pixels_ + at;
    const int right = PaintRight(ends, row, x).end;
    const int left = PaintLeft(ends, row, x - 1).end;
    const int length = right - left + 1;
    // The seed segment going up is taken first, and what it queues waits behind the segment
    // going down.
    Push(ends, at, left, length, -kScreenWidth);
    Push(ends, at, left, length, +kScreenWidth);
    WalkEnds handed;
    DrawingSurface::PaintSlot entry;
    bool taken = false;  // whether `entry` is already the next entry
    while (taken || ends.head != ends.tail) {
      if (!taken) entry = queue_[ends.head++ & mask_];
      taken = false;
      const int next = entry.row + entry.step;
      if (static_cast<unsigned>(next) >= unsigned{kScreenPixels}) continue;  // off the screen
      uint8_t* const to = pixels_ + next;
      switch (Classify(to, entry.first, entry.length)) {
        case RowClass::kAllBorder:
          break;
        case RowClass::kOpenChanges:
          Fill(to + entry.first, static_cast<size_t>(entry.length));
          Charge(ends, entry.length);
          // With nothing else waiting, the entry it would queue is the next one taken.
          if (ends.head == ends.tail) {
            entry.row = next;
            taken = true;
          } else {
            Push(ends, next, entry.first, entry.length, entry.step);
          }
          break;
        case RowClass::kOpenUnchanged:
          Charge(ends, entry.length);
          break;
        case RowClass::kMixed:
          handed = ends;
          general(*this, handed, next, entry.first, entry.length, entry.step);
          ends = handed;
          break;
      }
    }
    Flush(ends.budget);
  }

  // The general case: the row that starts at pixel `at`, under the columns first to
  // first + length - 1, reached going `step` (a row down or up).
  KARVELLON_WALK void General(WalkEnds& ends, int at, int first, int length, int step) {
    uint8_t* const row = pixels_ + at;
    const int last = first + length - 1;
    int x = first;
    if (row[first] == border_)
      x += static_cast<int>(Scan::BorderFrom(row + first, static_cast<size_t>(length), border_));
    if (x > last) return;
    const PaintedRun rightward = PaintRight(ends, row, x);
    PaintedRun leftward{x, false};
    if (x == first) leftward = PaintLeft(ends, row, first - 1);
    // A run reaching past the entry's left end may open up space back where we came from.
    if (first - leftward.end >= 2 && leftward.changed)
      Push(ends, at, leftward.end, first - leftward.end, -step);
    // Only runs that changed the picture spread; that keeps the fill from revisiting rows.
    if (rightward.changed || leftward.changed)
      Push(ends, at, leftward.end, rightward.end - leftward.end + 1, step);
    int lastEnd = rightward.end;
    x = rightward.end + 2;  // the pixel after a run is a border pixel or off the surface
    while (x <= last) {
      if (row[x] == border_) {
        ++x;
        continue;
      }
      const PaintedRun run = PaintRight(ends, row, x);
      if (run.changed) Push(ends, at, x, run.end - x + 1, step);
      lastEnd = run.end;
      x = run.end + 2;
    }
    // A run reaching 2 or more pixels past the entry's right end may open up space back there.
    if (lastEnd >= last + 2) Push(ends, at, last + 2, lastEnd - last - 1, -step);
  }

 private:
  KARVELLON_WALK RowClass Classify(const uint8_t* row, int first, int length) {
    const int last = first + length - 1;
    if ((first != kClipLeft && row[first - 1] != border_) ||
        (last != kClipRight && row[last + 1] != border_))
      return RowClass::kMixed;
    const SpanLook look = Scan::Look(row + first, static_cast<size_t>(length), paint_, border_);
    if (!look.anyBorder())
      return look.changed() ? RowClass::kOpenChanges : RowClass::kOpenUnchanged;
    return look.allBorder() ? RowClass::kAllBorder : RowClass::kMixed;
  }

  // Paints from x rightwards through open pixels; x itself must be open.
  KARVELLON_WALK PaintedRun PaintRight(WalkEnds& ends, uint8_t* row, int x) {
    uint8_t* start = row + x;
    const OpenRun run =
        Scan::OpenRunFrom(start, static_cast<size_t>(kScreenWidth - x), paint_, border_);
    if (run.changed) Fill(start, run.length);
    Charge(ends, static_cast<int>(run.length));
    return {x + static_cast<int>(run.length) - 1, run.changed};
  }

  // Paints from x leftwards through open pixels; the run is empty when x is not open. Returns
  // the leftmost painted column (x + 1 when empty). An empty run charges nothing, which is the
  // same as charging it: after the seed's first run the budget is never spent (see Charge).
  KARVELLON_WALK PaintedRun PaintLeft(WalkEnds& ends, uint8_t* row, int x) {
    if (x < kClipLeft || row[x] == border_) return {x + 1, false};
    const OpenRun run =
        Scan::OpenRunBackFrom(row + x, static_cast<size_t>(x - kClipLeft + 1), paint_, border_);
    const int left = x - static_cast<int>(run.length) + 1;
    if (run.changed) Fill(row + left, run.length);
    Charge(ends, static_cast<int>(run.length));
    return {left, run.changed};
  }

  KARVELLON_WALK void Fill(uint8_t* p, size_t n) {
    if (n - 1 < 32)
      FillShortRun(p, n, paint_);
    else
      Scan::Fill(p, n, paint_);
  }

  // An entry for the row that starts at pixel `at`, leading `step` on.
  KARVELLON_WALK void Push(WalkEnds& ends, int at, int first, int length, int step) {
    if (ends.tail - ends.head > mask_) Overflow(ends.budget);
    DrawingSurface::PaintSlot& slot = queue_[ends.tail++ & mask_];
    slot.row = at;
    slot.first = first;
    slot.length = length;
    slot.step = step;
  }

  // The runs' time is taken from a budget, the time left to the next sync point when the
  // budget was last set; when it is spent, the clock is charged what was taken and reaches the
  // sync point. Afterwards the budget is the time to the next one, never 0 or less. The clock
  // is charged nothing else while the walk runs, so the time it has left to the sync point is
  // still what the budget was set from.
  KARVELLON_WALK void Charge(WalkEnds& ends, int pixels) {
    ends.budget -= static_cast<Nanos>(pixels) * kCosts.pixel;
    if (ends.budget <= 0) [[unlikely]]
      ends.budget = Flush(ends.budget);
  }

  // Charges the clock what was taken of `budget`; returns the time to the next sync point.
  [[gnu::noinline]] Nanos Flush(Nanos budget) {
    clock_.Charge(clock_.UntilSync() - budget);
    return clock_.UntilSync();
  }

  [[noreturn, gnu::noinline, gnu::cold]] void Overflow(Nanos budget) {
    Flush(budget);  // what was painted stays painted, and charged
    RaiseFault(kOutOfMemory);
  }

  uint8_t* const pixels_;
  DrawingSurface::PaintSlot* const queue_;
  const size_t mask_;  // the slots, a power of two, less one: at most mask_ + 1 entries wait
  VirtualClock& clock_;
  const uint8_t paint_;
  const uint8_t border_;
};

#undef KARVELLON_WALK

namespace {

// Each level: the general case out of line, and the walk that calls it.
#define KARVELLON_LEVEL(Scan, Name, ...)                                                \
  [[gnu::noinline, gnu::flatten]] __VA_ARGS__ void General##Name(                       \
      PaintWalk<Scan>& walk, WalkEnds& ends, int at, int first, int length, int step) { \
    walk.General(ends, at, first, length, step);                                        \
  }                                                                                     \
  [[gnu::noinline, gnu::flatten]] __VA_ARGS__ void Flood##Name(                         \
      DrawingSurface& surface, int x, int y, uint8_t paint, uint8_t border) {           \
    PaintWalk<Scan>(surface, paint, border).Run(x, y, General##Name);                   \
  }

KARVELLON_LEVEL(ScalarScan, Scalar)
#if defined(KARVELLON_X86_LEVELS)
KARVELLON_LEVEL(Sse2Scan, Sse2)
KARVELLON_LEVEL(Avx2Scan, Avx2, __attribute__((target("avx2"))))
#endif

#undef KARVELLON_LEVEL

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

void DrawingSurface::Flood(int x, int y, uint8_t paint, uint8_t border) {
  if (Row(y)[x] == border) return;
  if (!paintQueue_) paintQueue_ = std::make_unique<PaintSlot[]>(paintQueueCapacity_);
  switch (simd_) {
#if defined(KARVELLON_X86_LEVELS)
    case SimdLevel::kAvx2:
      FloodAvx2(*this, x, y, paint, border);
      return;
    case SimdLevel::kSse2:
      FloodSse2(*this, x, y, paint, border);
      return;
#endif
    default:
      FloodScalar(*this, x, y, paint, border);
  }
}

}  // namespace karvellon
