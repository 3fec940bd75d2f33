#include "machine/small_paint.hpp"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/host.hpp"

namespace karvellon {

namespace {

// Bits first to first + length - 1 (length 1 to 64, within the word).
uint64_t Span(int first, int length) {
  return ~uint64_t{0} >> (64 - length) << first;
}

// The masks of a row of the window: not border, and paint-coloured.
struct RowRead {
  uint64_t open;
  uint64_t painted;
};

[[gnu::always_inline]] inline RowRead ReadRow(const uint8_t* p, uint8_t paint, uint8_t border) {
  uint64_t borders = 0;
  uint64_t paints = 0;
#if defined(__SSE2__)
  const __m128i borderBytes = _mm_set1_epi8(static_cast<char>(border));
  const __m128i paintBytes = _mm_set1_epi8(static_cast<char>(paint));
  for (int i = 0; i < SmallPaint::kColumns; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    borders |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, borderBytes)))}
               << i;
    paints |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, paintBytes)))}
              << i;
  }
#else
  for (int i = 0; i < SmallPaint::kColumns; ++i) {
    borders |= uint64_t{p[i] == border} << i;
    paints |= uint64_t{p[i] == paint} << i;
  }
#endif
  return {~borders, paints};
}

// The 16 pixels from p: which are not border, which have the paint colour (bit i, pixel i).
struct ChunkRead {
  unsigned open;
  unsigned painted;
};

[[gnu::always_inline]] inline ChunkRead ReadChunk(const uint8_t* p, uint8_t paint, uint8_t border) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return {~static_cast<unsigned>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(border))))) &
              0xFFFFu,
          static_cast<unsigned>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(paint)))))};
#else
  ChunkRead read{0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    read.open |= unsigned{p[i] != border} << i;
    read.painted |= unsigned{p[i] == paint} << i;
  }
  return read;
#endif
}

}  // namespace

bool SmallPaint::Trace(const uint8_t* pixels, int x, int y, uint8_t paint, uint8_t border) {
  left_ = std::clamp(x - kColumns / 2, 0, kScreenWidth - kColumns);
  top_ = std::clamp(y - kRows / 2, 0, kScreenHeight - kRows);
  const uint8_t* const window = pixels + static_cast<ptrdiff_t>(top_) * kScreenWidth + left_;
  const int seedColumn = x - left_;
  const int seedRow = y - top_;
  // Only a window at the picture's edges depends on where it lies.
  const int edgeLeft = left_ == 0 || left_ + kColumns == kScreenWidth ? left_ : -1;
  const int edgeTop = top_ == 0 || top_ + kRows == kScreenHeight ? top_ : -1;
  if (Recall(window, seedColumn, seedRow, edgeLeft, edgeTop, paint, border)) return true;
  // The spare record takes the trace; kept, it is one of the remembered, and the oldest of
  // those the spare.
  Record& record = records_[spare_];
  record.seedColumn = seedColumn;
  record.seedRow = seedRow;
  record.left = edgeLeft;
  record.top = edgeTop;
  if (!Work(window, record, paint, border)) return false;
  record.kept = true;
  current_ = spare_;
  spare_ = (spare_ + 1) % kRecords;
  records_[spare_].kept = false;
  return true;
}

bool SmallPaint::Recall(const uint8_t* window, int seedColumn, int seedRow, int edgeLeft,
                        int edgeTop, uint8_t paint, uint8_t border) {
  for (int i = 0; i < kRecords; ++i) {
    const Record& record = records_[i];
    if (!record.kept || record.seedColumn != seedColumn || record.seedRow != seedRow ||
        record.left != edgeLeft || record.top != edgeTop)
      continue;
    // The seed row's pieces come first, so another paint's record is soon told apart.
    int piece = 0;
    for (; piece < record.pieces; ++piece) {
      const Piece& at = record.piece[piece];
      const ChunkRead read = ReadChunk(window + at.offset, paint, border);
      if ((read.open & at.seen) != at.open || (read.painted & at.written) != at.painted) break;
    }
    if (piece == record.pieces) {
      current_ = i;
      return true;
    }
  }
  return false;
}

bool SmallPaint::Work(const uint8_t* window, Record& record, uint8_t paint, uint8_t border) {
  // A window edge inside the picture reads as border, so that runs stop there; a run that ends
  // next to one that is open (where the run would have gone on) makes the trace void.
  const uint64_t walls = (left_ == 0 ? 0 : uint64_t{1}) |
                         (left_ + kColumns == kScreenWidth ? 0 : uint64_t{1} << (kColumns - 1));
  const int top = top_;
  uint64_t loaded = 0;
  // The rows in the order read, with what they read.
  int rowsRead = 0;
  int order[kRows];
  uint64_t opens[kRows];
  uint64_t painteds[kRows];
  int64_t written = 0;
  int queued = 0;
  Masks* const rows = rows_;
  Entry* const queue = queue_;

  // The masks of row r of the window, read at first use.
  auto row = [&](int r) __attribute__((always_inline))->Masks& {
    Masks& masks = rows[r];
    if ((loaded >> r & 1) != 0) return masks;
    loaded |= uint64_t{1} << r;
    const RowRead read = ReadRow(window + static_cast<ptrdiff_t>(r) * kScreenWidth, paint, border);
    order[rowsRead] = r;
    opens[rowsRead] = read.open;
    painteds[rowsRead] = read.painted;
    ++rowsRead;
    masks = Masks{read.open & ~walls, read.painted, 0, 0, read.open & walls};
    return masks;
  };
  // A run next to an open window edge would have gone on past it: the region does not fit.
  bool escaped = false;
  // Painted in the border's colour, a pixel is border from then on.
  const uint64_t closes = paint == border ? ~uint64_t{0} : 0;
  auto mark = [&](Masks & masks, uint64_t run, int length) __attribute__((always_inline)) {
    escaped = escaped || (masks.escapes & (run << 1 | run >> 1)) != 0;
    const bool changed = (run & ~masks.painted) != 0;
    masks.open &= ~(run & closes);
    masks.painted |= run;
    masks.written |= run;
    written += length;
    return changed;
  };
  // From x (open) rightwards: the run's last column. The run and the pixel that stops it
  // are seen.
  auto right = [&](Masks & masks, int from, bool& changed) __attribute__((always_inline)) {
    const int length = std::countr_one(masks.open >> from);
    masks.seen |= Span(from, std::min(length + 1, kColumns - from));
    changed = mark(masks, Span(from, length), length);
    return from + length - 1;
  };
  // From x leftwards, empty when x is not open: the run's first column.
  auto left = [&](Masks & masks, int from, bool& changed) __attribute__((always_inline)) {
    if (from < 0) {
      changed = false;
      return 0;
    }
    const int length = std::countl_one(masks.open << (kColumns - 1 - from));
    masks.seen |= Span(std::max(from - length, 0), std::min(length + 1, from + 1));
    if (length == 0) {
      changed = false;
      return from + 1;
    }
    changed = mark(masks, Span(from - length + 1, length), length);
    return from - length + 1;
  };
  auto push = [&](int r, int first, int length, int direction) __attribute__((always_inline)) {
    if (queued == kQueueCapacity) return false;
    queue[queued++] = Entry{r, first, length, direction};
    return true;
  };
  // As the surface processes an entry: the row one step on, scanned within the entry's columns.
  auto process = [&](const Entry& entry) __attribute__((always_inline)) {
    const int r = entry.y + entry.direction;
    if (static_cast<unsigned>(r + top) >= static_cast<unsigned>(kScreenHeight)) return true;
    if (static_cast<unsigned>(r) >= static_cast<unsigned>(kRows)) return false;
    Masks& masks = row(r);
    const int first = entry.first;
    const int last = first + entry.length - 1;
    const uint64_t columns = Span(first, entry.length);
    masks.seen |= columns;
    uint64_t open = masks.open & columns;
    if (open == 0) return true;
    int from = std::countr_zero(open);
    bool rightChanged = false;
    bool leftChanged = false;
    const int rightEnd = right(masks, from, rightChanged);
    int leftEnd = from;
    if (from == first) leftEnd = left(masks, first - 1, leftChanged);
    if (escaped) return false;
    if (first - leftEnd >= 2 && leftChanged && !push(r, leftEnd, first - leftEnd, -entry.direction))
      return false;
    if ((rightChanged || leftChanged) && !push(r, leftEnd, rightEnd - leftEnd + 1, entry.direction))
      return false;
    int lastEnd = rightEnd;
    // Further runs start within the entry's columns, after the last run and the border past it.
    while (lastEnd + 2 <= last) {
      open = masks.open & columns & (~uint64_t{0} << (lastEnd + 2));
      if (open == 0) break;
      from = std::countr_zero(open);
      bool changed = false;
      lastEnd = right(masks, from, changed);
      if (escaped) return false;
      if (changed && !push(r, from, lastEnd - from + 1, entry.direction)) return false;
    }
    return lastEnd < last + 2 || push(r, last + 2, lastEnd - last - 1, -entry.direction);
  };

  const int seedRow = record.seedRow;
  const int seed = record.seedColumn;
  Masks& masks = row(seedRow);
  if ((masks.open >> seed & 1) == 0) return false;  // the seed on a window edge
  bool changed = false;
  const int rightEnd = right(masks, seed, changed);
  const int leftEnd = left(masks, seed - 1, changed);
  if (escaped) return false;
  const int length = rightEnd - leftEnd + 1;
  // Down queued, up processed at once; then the queue in order.
  if (!push(seedRow, leftEnd, length, +1) || !process(Entry{seedRow, leftEnd, length, -1}))
    return false;
  for (int next = 0; next < queued; ++next)
    if (!process(queue[next])) return false;
  // What a later paint must read alike to come to the same, in pieces of 16 pixels: the open
  // pixels seen (and the window edges next to what was written), the paint-coloured ones among
  // those written.
  int pieces = 0;
  for (int i = 0; i < rowsRead; ++i) {
    const Masks& done = rows[order[i]];
    const uint64_t seen = done.seen | (walls & (done.written << 1 | done.written >> 1));
    for (int at = 0; at < kColumns; at += 16) {
      const auto seen16 = static_cast<uint16_t>(seen >> at);
      const auto written16 = static_cast<uint16_t>(done.written >> at);
      if ((seen16 | written16) == 0) continue;
      Piece& piece = record.piece[pieces++];
      piece.offset = order[i] * kScreenWidth + at;
      piece.seen = seen16;
      piece.open = static_cast<uint16_t>(opens[i] >> at) & seen16;
      piece.written = written16;
      piece.painted = static_cast<uint16_t>(painteds[i] >> at) & written16;
      for (int bit = 0; bit < 16; ++bit) piece.mask[bit] = (written16 >> bit & 1) != 0 ? 0xFF : 0;
    }
  }
  record.pieces = pieces;
  record.writtenCount = written;
  return true;
}

void SmallPaint::Apply(uint8_t* pixels, uint8_t paint) const {
  const Record& record = records_[current_];
  uint8_t* const window = pixels + static_cast<ptrdiff_t>(top_) * kScreenWidth + left_;
#if defined(__SSE2__)
  const __m128i paints = _mm_set1_epi8(static_cast<char>(paint));
#endif
  for (int i = 0; i < record.pieces; ++i) {
    const Piece& piece = record.piece[i];
    if (piece.written == 0) continue;
    uint8_t* const p = window + piece.offset;
#if defined(__SSE2__)
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece.mask));
    auto* at = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(
        at, _mm_or_si128(_mm_andnot_si128(mask, _mm_loadu_si128(at)), _mm_and_si128(mask, paints)));
#else
    for (int bit = 0; bit < 16; ++bit)
      if ((piece.written >> bit & 1) != 0) p[bit] = paint;
#endif
  }
}

}  // namespace karvellon
