// The surface's flood paint: the seed row, then a first-in, first-out queue of entries, each
// naming a row, its columns and a direction. The row an entry leads to is classified first; a
// row open from border to border just under the entry, or all border there, is settled in one
// look, and every other row takes the general case. Runs are charged as they are painted, but
// gathered until their time reaches the next sync point: no one can see the clock between two
// sync points, so the clock syncs exactly where it would have had each run been charged alone.
#include <memory>

#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "machine/surface.hpp"
#include "machine/surface_runs.hpp"

namespace karvellon {

namespace {

// The row an entry leads to, under the entry's columns.
enum class RowClass {
  kAllBorder,      // nothing to paint or queue: the entry ends
  kOpenChanges,    // open from border (or the screen's edge) to border: one run, the columns
                   // themselves, queued on in the same direction
  kOpenUnchanged,  // the same, already all in the paint colour: painted (and charged) as it is,
                   // and the paint goes no further there
  kMixed,          // anything else: the general case
};

RowClass ClassifyRow(SimdLevel level, const uint8_t* row, int first, int length, uint8_t paint,
                     uint8_t border) {
  const int last = first + length - 1;
  if ((first != kClipLeft && row[first - 1] != border) ||
      (last != kClipRight && row[last + 1] != border))
    return RowClass::kMixed;
  const SpanLook look = LookAtSpan(level, row + first, static_cast<size_t>(length), paint, border);
  if (look.allBorder) return RowClass::kAllBorder;
  if (look.anyBorder) return RowClass::kMixed;
  return look.changed ? RowClass::kOpenChanges : RowClass::kOpenUnchanged;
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

void DrawingSurface::Flood(int x, int y, uint8_t paint, uint8_t border) {
  uint8_t* row = Row(y);
  if (row[x] == border) return;
  if (!paintQueue_) paintQueue_ = std::make_unique<PaintSlot[]>(paintQueueCapacity_);
  paintHead_ = 0;
  paintCount_ = 0;
  paintPending_ = 0;
  paintRoom_ = clock_.UntilSync();

  const int right = PaintRight(row, x, paint, border).end;
  const int left = PaintLeft(row, x - 1, paint, border).end;
  const int length = right - left + 1;
  PushPaintEntry(y, left, length, +1);
  ProcessPaintEntry(PaintEntry{static_cast<int16_t>(y), static_cast<int16_t>(left),
                               static_cast<int16_t>(length), -1},
                    paint, border);
  while (paintCount_ != 0) {
    const PaintEntry entry = paintQueue_[paintHead_].entry;
    if (++paintHead_ == paintQueueCapacity_) paintHead_ = 0;
    --paintCount_;
    ProcessPaintEntry(entry, paint, border);
  }
  FlushPaintCharge();
}

void DrawingSurface::ProcessPaintEntry(const PaintEntry& entry, uint8_t paint, uint8_t border) {
  const int y = entry.y + entry.direction;
  if (y < kClipTop || y > kClipBottom) return;
  uint8_t* row = Row(y);
  const int first = entry.first;
  const int last = first + entry.length - 1;
  switch (ClassifyRow(simd_, row, first, entry.length, paint, border)) {
    case RowClass::kAllBorder:
      return;
    case RowClass::kOpenChanges:
      FillRun(simd_, row + first, static_cast<size_t>(entry.length), paint);
      ChargePaint(entry.length);
      PushPaintEntry(y, first, entry.length, entry.direction);
      return;
    case RowClass::kOpenUnchanged:
      ChargePaint(entry.length);
      return;
    case RowClass::kMixed:
      break;
  }

  int x = first + static_cast<int>(SkipBorder(simd_, row + first, entry.length, border));
  if (x > last) return;
  const PaintedRun rightward = PaintRight(row, x, paint, border);
  PaintedRun leftward{x, false};
  if (x == first) leftward = PaintLeft(row, first - 1, paint, border);
  // A run reaching past the entry's left end may open up space back where we came from.
  if (first - leftward.end >= 2 && leftward.changed)
    PushPaintEntry(y, leftward.end, first - leftward.end, -entry.direction);
  // Only runs that changed the picture spread; that keeps the fill from revisiting rows.
  if (rightward.changed || leftward.changed)
    PushPaintEntry(y, leftward.end, rightward.end - leftward.end + 1, entry.direction);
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

// Paints from x rightwards through open pixels; x itself must be open.
DrawingSurface::PaintedRun DrawingSurface::PaintRight(uint8_t* row, int x, uint8_t paint,
                                                      uint8_t border) {
  uint8_t* start = row + x;
  const OpenRun run =
      ScanOpenRun(simd_, start, static_cast<size_t>(kScreenWidth - x), paint, border);
  if (run.changed) FillRun(simd_, start, run.length, paint);
  ChargePaint(static_cast<int>(run.length));
  return {x + static_cast<int>(run.length) - 1, run.changed};
}

// Paints from x leftwards through open pixels; the run is empty when x is not open. Returns
// the leftmost painted column (x + 1 when empty).
DrawingSurface::PaintedRun DrawingSurface::PaintLeft(uint8_t* row, int x, uint8_t paint,
                                                     uint8_t border) {
  int left = x;
  bool changed = false;
  while (left >= kClipLeft && row[left] != border) {
    changed = changed || row[left] != paint;
    row[left] = paint;
    --left;
  }
  ChargePaint(x - left);
  return {left + 1, changed};
}

void DrawingSurface::PushPaintEntry(int y, int first, int length, int direction) {
  if (paintCount_ == paintQueueCapacity_) {
    FlushPaintCharge();  // what was painted stays painted, and charged
    RaiseFault(kOutOfMemory);
  }
  size_t slot = paintHead_ + paintCount_;
  if (slot >= paintQueueCapacity_) slot -= paintQueueCapacity_;
  paintQueue_[slot].entry =
      PaintEntry{static_cast<int16_t>(y), static_cast<int16_t>(first), static_cast<int16_t>(length),
                 static_cast<int8_t>(direction)};
  ++paintCount_;
}

void DrawingSurface::ChargePaint(int pixels) {
  paintPending_ += static_cast<Nanos>(pixels) * kCosts.pixel;
  if (paintPending_ >= paintRoom_) FlushPaintCharge();
}

void DrawingSurface::FlushPaintCharge() {
  const Nanos pending = paintPending_;
  paintPending_ = 0;
  clock_.Charge(pending);
  paintRoom_ = clock_.UntilSync();
}

}  // namespace karvellon
