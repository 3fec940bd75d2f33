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

// A queue entry: the row it was made on, its columns, and the direction it leads in. It waits
// in the queue packed in one word (DrawingSurface::PaintSlot).
struct Entry {
  int y, first, length, direction;  // direction +1 down, -1 up
};

uint64_t Pack(const Entry& e) {
  return uint64_t{static_cast<uint16_t>(e.y)} | uint64_t{static_cast<uint16_t>(e.first)} << 16 |
         uint64_t{static_cast<uint16_t>(e.length)} << 32 |
         uint64_t{static_cast<uint16_t>(e.direction)} << 48;
}

Entry Unpack(uint64_t word) {
  return {static_cast<int16_t>(word), static_cast<int16_t>(word >> 16),
          static_cast<int16_t>(word >> 32), static_cast<int16_t>(word >> 48)};
}

struct PaintedRun {
  int end;  // the far end of the run (rightmost, or leftmost for a leftward run)
  bool changed;
};

}  // namespace

// Each level's walk is one function (flattened below).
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
        border_(border),
        budget_(clock_.UntilSync()) {}

  KARVELLON_WALK void Run(int x, int y) {
    uint8_t* row = Row(y);
    const int right = PaintRight(row, x).end;
    const int left = PaintLeft(row, x - 1).end;
    const int length = right - left + 1;
    // The seed segment going up is taken first, and what it queues waits behind the segment
    // going down.
    Push(y, left, length, -1);
    Push(y, left, length, +1);
    while (head_ != tail_) {
      const Entry entry = Unpack(queue_[head_++ & mask_].entry);
      Process(entry.y + entry.direction, entry.first, entry.length, entry.direction);
    }
    Flush();
  }

 private:
  KARVELLON_WALK uint8_t* Row(int y) { return pixels_ + static_cast<ptrdiff_t>(y) * kScreenWidth; }

  KARVELLON_WALK RowClass Classify(const uint8_t* row, int first, int length) {
    const int last = first + length - 1;
    if ((first != kClipLeft && row[first - 1] != border_) ||
        (last != kClipRight && row[last + 1] != border_))
      return RowClass::kMixed;
    const SpanLook look = Scan::Look(row + first, static_cast<size_t>(length), paint_, border_);
    if (look.allBorder) return RowClass::kAllBorder;
    if (look.anyBorder) return RowClass::kMixed;
    return look.changed ? RowClass::kOpenChanges : RowClass::kOpenUnchanged;
  }

  // Row y under the columns first to first + length - 1, reached going `direction`.
  KARVELLON_WALK void Process(int y, int first, int length, int direction) {
    if (y < kClipTop || y > kClipBottom) return;
    uint8_t* row = Row(y);
    const int last = first + length - 1;
    switch (Classify(row, first, length)) {
      case RowClass::kAllBorder:
        return;
      case RowClass::kOpenChanges:
        Fill(row + first, static_cast<size_t>(length));
        Charge(length);
        Push(y, first, length, direction);
        return;
      case RowClass::kOpenUnchanged:
        Charge(length);
        return;
      case RowClass::kMixed:
        break;
    }
    int x = first +
            static_cast<int>(Scan::BorderFrom(row + first, static_cast<size_t>(length), border_));
    if (x > last) return;
    const PaintedRun rightward = PaintRight(row, x);
    PaintedRun leftward{x, false};
    if (x == first) leftward = PaintLeft(row, first - 1);
    // A run reaching past the entry's left end may open up space back where we came from.
    if (first - leftward.end >= 2 && leftward.changed)
      Push(y, leftward.end, first - leftward.end, -direction);
    // Only runs that changed the picture spread; that keeps the fill from revisiting rows.
    if (rightward.changed || leftward.changed)
      Push(y, leftward.end, rightward.end - leftward.end + 1, direction);
    int lastEnd = rightward.end;
    x = rightward.end + 2;  // the pixel after a run is a border pixel or off the surface
    while (x <= last) {
      if (row[x] == border_) {
        ++x;
        continue;
      }
      const PaintedRun run = PaintRight(row, x);
      if (run.changed) Push(y, x, run.end - x + 1, direction);
      lastEnd = run.end;
      x = run.end + 2;
    }
    // A run reaching 2 or more pixels past the entry's right end may open up space back there.
    if (lastEnd >= last + 2) Push(y, last + 2, lastEnd - last - 1, -direction);
  }

  // Paints from x rightwards through open pixels; x itself must be open.
  KARVELLON_WALK PaintedRun PaintRight(uint8_t* row, int x) {
    uint8_t* start = row + x;
    const OpenRun run =
        Scan::OpenRunFrom(start, static_cast<size_t>(kScreenWidth - x), paint_, border_);
    if (run.changed) Fill(start, run.length);
    Charge(static_cast<int>(run.length));
    return {x + static_cast<int>(run.length) - 1, run.changed};
  }

  // Paints from x leftwards through open pixels; the run is empty when x is not open. Returns
  // the leftmost painted column (x + 1 when empty). An empty run charges nothing, which is the
  // same as charging it: after the seed's first run the budget is never spent (see Charge).
  KARVELLON_WALK PaintedRun PaintLeft(uint8_t* row, int x) {
    if (x < kClipLeft || row[x] == border_) return {x + 1, false};
    const OpenRun run =
        Scan::OpenRunBackFrom(row + x, static_cast<size_t>(x - kClipLeft + 1), paint_, border_);
    const int left = x - static_cast<int>(run.length) + 1;
    if (run.changed) Fill(row + left, run.length);
    Charge(static_cast<int>(run.length));
    return {left, run.changed};
  }

  KARVELLON_WALK void Fill(uint8_t* p, size_t n) {
    if (n - 1 < 32)
      FillShortRun(p, n, paint_);
    else
      Scan::Fill(p, n, paint_);
  }

  KARVELLON_WALK void Push(int y, int first, int length, int direction) {
    if (tail_ - head_ > mask_) {
      Flush();  // what was painted stays painted, and charged
      RaiseFault(kOutOfMemory);
    }
    queue_[tail_++ & mask_].entry = Pack(Entry{y, first, length, direction});
  }

  // The runs' time is taken from a budget, the time left to the next sync point when the
  // budget was last set; when it is spent, the clock is charged what was taken and reaches the
  // sync point. Afterwards the budget is the time to the next one, never 0 or less. The clock
  // is charged nothing else while the walk runs, so the time it has left to the sync point is
  // still what the budget was set from.
  KARVELLON_WALK void Charge(int pixels) {
    budget_ -= static_cast<Nanos>(pixels) * kCosts.pixel;
    if (budget_ <= 0) [[unlikely]]
      Flush();
  }

  KARVELLON_WALK void Flush() {
    clock_.Charge(clock_.UntilSync() - budget_);
    budget_ = clock_.UntilSync();
  }

  uint8_t* const pixels_;
  DrawingSurface::PaintSlot* const queue_;
  const size_t mask_;  // the slots, a power of two, less one: at most mask_ + 1 entries wait
  VirtualClock& clock_;
  const uint8_t paint_;
  const uint8_t border_;
  size_t head_ = 0;  // entries taken and entries queued since the paint began
  size_t tail_ = 0;
  Nanos budget_;  // what is left of the time to the next sync point when it was set
};

#undef KARVELLON_WALK

namespace {

[[gnu::noinline, gnu::flatten]] void FloodScalar(DrawingSurface& surface, int x, int y,
                                                 uint8_t paint, uint8_t border) {
  PaintWalk<ScalarScan>(surface, paint, border).Run(x, y);
}
#if defined(KARVELLON_X86_LEVELS)
[[gnu::noinline, gnu::flatten]] void FloodSse2(DrawingSurface& surface, int x, int y, uint8_t paint,
                                               uint8_t border) {
  PaintWalk<Sse2Scan>(surface, paint, border).Run(x, y);
}
[[gnu::noinline, gnu::flatten]] __attribute__((target("avx2"))) void FloodAvx2(
    DrawingSurface& surface, int x, int y, uint8_t paint, uint8_t border) {
  PaintWalk<Avx2Scan>(surface, paint, border).Run(x, y);
}
#endif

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
