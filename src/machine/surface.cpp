/*
 * Draws lines, boxes, circles and character cells into a picture of one byte per pixel, and
 * charges a virtual clock for the pixels. The shape calls check for graphics mode, so
 * EnterGraphicsMode must come first; they then move the pen, settle the current colour and draw.
 * Lines and box sides meet in Line, which clips, picks a run fill or RasterLine, and passes the
 * colour and line style held in the object. The cell writers take their colours as arguments and
 * leave pen and current colour alone. Narrower box fills and blocks of cells ask the clock whether
 * a sync point falls within their cost before they charge it as one sum.
 */
#include "machine/surface.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "machine/surface_runs.hpp"

namespace karvellon {

namespace {

// The default rounding mode rounds halves to the even neighbour, as points want.
int16_t RoundCoordinate(float value) {
  const float rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails both compares, also faults. It must
  // come before the cast, which is undefined for values outside int16_t. 32767.5 rounds to 32768
  // and faults.
  if (!(rounded >= -32768.0f && rounded <= 32767.0f)) RaiseFault(kOverflow);
  return static_cast<int16_t>(rounded);
}

enum : unsigned { kBeyondLeft = 1, kBeyondRight = 2, kBeyondTop = 4, kBeyondBottom = 8 };

// Zero means inside, edges included. A point past a corner sets two bits, one for each axis.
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
    // Copying the bytes, rather than shifting them into place, keeps the leftmost pixel at the
    // lowest address. For bits 0x81 the first and last bytes are 0xFF and the six between are 0.
    std::memcpy(&masks[bits], bytes.data(), bytes.size());
  }
  return masks;
}();

// num / den rounded to the nearest integer, halves away from zero; den is never 0.
int RoundedQuotient(int64_t num, int64_t den) {
  // The sign moves to num, so the division works on magnitudes and halves go away from zero on
  // both sides: 5 / 2 gives (10 + 2) / 4 = 3, and -5 / 2 gives -3.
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
  // A coordinate below the low edge gives a negative difference, which wraps to a huge unsigned
  // value, so the one compare tests both ends of the range.
  if (static_cast<unsigned>(x1 - kClipLeft) <= kWide &&
      static_cast<unsigned>(x2 - kClipLeft) <= kWide &&
      static_cast<unsigned>(y1 - kClipTop) <= kTall &&
      static_cast<unsigned>(y2 - kClipTop) <= kTall)
    return true;
  for (;;) {
    const unsigned code1 = Outcode(x1, y1);
    const unsigned code2 = Outcode(x2, y2);
    if ((code1 | code2) == 0) return true;
    // Both ends lie beyond the same edge, so no point between them can be inside.
    if ((code1 & code2) != 0) return false;
    // Each pass moves one endpoint onto one edge: the first until it is inside, then the second.
    // The codes are taken anew because the move may leave the other coordinate outside.
    const bool first = code1 != 0;
    int& x = first ? x1 : x2;
    int& y = first ? y1 : y2;
    const int otherX = first ? x2 : x1;
    const int otherY = first ? y2 : y1;
    const unsigned code = first ? code1 : code2;
    if ((code & (kBeyondLeft | kBeyondRight)) != 0) {
      const int edge = (code & kBeyondLeft) != 0 ? kClipLeft : kClipRight;
      // The other end is not beyond this edge, so the divisor is not zero. y must be worked out
      // before x is overwritten. From (-10, 0) to (10, 5) with the edge at 0, y gains 50 / 20,
      // rounded to 3. The product can exceed 32 bits, hence int64_t.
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
  // For major 4 and minor 1, e starts at 0 and the gains are 4 and -12: the first step is
  // diagonal, then e runs -12, -8, -4 and the other three steps are straight.
  int e = 4 * minor - major;
  int written = 0;
  for (int i = 0;; ++i) {
    if constexpr (kStyled) {
      const bool on = (style & 0x8000) != 0;
      // The top bit comes back in at the bottom, so the pattern repeats every 16 pixels. style is
      // a reference: the next line drawn before a reset goes on where this one stopped.
      style = static_cast<uint16_t>((style << 1) | (on ? 1 : 0));
      if (on) {
        *pixel = colour;
        ++written;
      }
    } else {
      *pixel = colour;
    }
    // Leaves before stepping, so the pixel pointer does not move past the line's last pixel.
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

// Negative values go through the low byte too: -1 becomes 255 and so 15, while 256 becomes 0.
uint8_t ReduceColour(int value) {
  const int low = value & 0xFF;
  return static_cast<uint8_t>(low > 15 ? 15 : low);
}

DrawingSurface::DrawingSurface(VirtualClock& clock) : DrawingSurface(clock, kPaintQueueCapacity) {}

DrawingSurface::DrawingSurface(VirtualClock& clock, size_t paintQueueCapacity)
    : clock_(clock),
      pixels_(kScreenPixels + kPixelSlack, kBackground),
      paintQueueCapacity_(std::bit_ceil(std::max<size_t>(paintQueueCapacity, 2))),
      simd_(ActiveSimdLevel()) {
  // A scan that ends at the picture's last pixel may read on by kScanSlack bytes, which must still
  // lie within the vector.
  static_assert(kPixelSlack >= kScanSlack);
}

void DrawingSurface::NotInGraphics() {
  RaiseFault(kIllegalFunctionCall);
}

void DrawingSurface::TakePoint(Point p) {
  pen_ = Pen{p.x, p.y, 128, 128};
}

void DrawingSurface::ResetState() {
  // The middle of the clip area, rounded towards the right and bottom: columns 0 to 639 give 320.
  pen_ = Pen{static_cast<int16_t>(kClipLeft + (kClipRight - kClipLeft + 1) / 2),
             static_cast<int16_t>(kClipTop + (kClipBottom - kClipTop + 1) / 2), 128, 128};
  lineStyle_ = 0xFFFF;
  macro_ = MacroState{};
  colour_ = kForeground;
}

void DrawingSurface::EnterGraphicsMode() {
  graphics_ = true;
  FillWide(simd_, pixels_.data(), static_cast<size_t>(kScreenPixels), kBackground);
  ResetState();
}

void DrawingSurface::LeaveGraphicsMode() {
  graphics_ = false;
}

void DrawingSurface::ClearScreen() {
  RequireGraphics();
  FillWide(simd_, pixels_.data(), static_cast<size_t>(kScreenPixels), kBackground);
  ResetState();
}

float DrawingSurface::QueryPen(int16_t selector) const {
  RequireGraphics();
  // Selectors 0 and 2 answer x, 1 and 3 answer y; the pen's fractions play no part.
  if (selector < 0 || selector > 3) RaiseFault(kIllegalFunctionCall);
  return static_cast<float>((selector & 1) != 0 ? pen_.y : pen_.x);
}

void DrawingSurface::Line(Point a, Point b) {
  int x1 = a.x;
  int y1 = a.y;
  int x2 = b.x;
  int y2 = b.y;
  // A line wholly outside costs no time and does not rotate the style. Pixels clipped off a styled
  // line do not advance its pattern either.
  if (!ClipLine(x1, y1, x2, y2)) return;
  // Ordering the ends left to right leaves y as the one direction that varies, so the diagonal
  // step is yStep + 1. A styled pattern therefore starts at the left end whichever end was given
  // first; a vertical line keeps its given direction.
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
      FillRun(simd_, start, static_cast<size_t>(dx) + 1, colour_);
      written = dx + 1;
    } else if (dx == 0) {
      uint8_t* pixel = start;
      for (int i = 0; i < dy; ++i, pixel += yStep) *pixel = colour_;
      *pixel = colour_;
      written = dy + 1;
    } else if (dy >= dx) {
      written = RasterLine<false>(start, dy, dx, yStep, yStep + 1, colour_, lineStyle_);
    } else {
      written = RasterLine<false>(start, dx, dy, 1, yStep + 1, colour_, lineStyle_);
    }
  } else if (dy >= dx) {
    // Lines at exactly 45 degrees come here: major equals minor, the diagonal gain is 0 and e
    // stays at or above 0, so every step is diagonal.
    written = RasterLine<true>(start, dy, dx, yStep, yStep + 1, colour_, lineStyle_);
  } else {
    written = RasterLine<true>(start, dx, dy, 1, yStep + 1, colour_, lineStyle_);
  }
  // Gaps in a styled line are not in the count and cost nothing.
  clock_.Charge(written * kCosts.pixel);
}

void DrawingSurface::DrawLine(Point p1, Point p2, int16_t colour, int16_t style) {
  RequireGraphics();
  TakePoint(p2);
  colour_ = SettleColour(colour);
  lineStyle_ = static_cast<uint16_t>(style);
  Line(p1, p2);
  // The style lasts for one call, and RasterLine may have left it rotated.
  lineStyle_ = 0xFFFF;
}

void DrawingSurface::DrawBox(Point p1, Point p2, int16_t colour, int16_t style) {
  RequireGraphics();
  TakePoint(p2);
  colour_ = SettleColour(colour);
  lineStyle_ = static_cast<uint16_t>(style);
  // The order of the sides shows in a styled box, since the pattern carries on from one side to
  // the next. Corners are written and charged twice: a solid box from (0, 0) to (9, 4), unclipped,
  // costs 10 + 10 + 5 + 5 = 30 pixels for 26 distinct ones.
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
  // Nothing is drawn or charged, but the pen and the current colour have already changed.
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
      // The last band may be shorter: 20 rows go as 16 and then 4.
      const int rows = std::min(kBandRows, bottom - y + 1);
      FillWide(simd_, Row(y), static_cast<size_t>(rows) * kScreenWidth, colour_);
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
      for (int y = top; y <= bottom; ++y, row += kScreenWidth) FillRun(simd_, row, width, colour_);
    }
    clock_.Charge(boxCost);
    return;
  }
  for (int y = top; y <= bottom; ++y, row += kScreenWidth) {
    FillRun(simd_, row, width, colour_);
    // Charged row by row so that a viewer sees a large box appear.
    clock_.Charge(rowCost);
  }
}

void DrawingSurface::DrawCircle(Point centre, float radius, int16_t colour) {
  RequireGraphics();
  TakePoint(centre);
  // The pen has moved by now, even if the call faults. signbit also refuses -0.0, which a compare
  // with zero would let through.
  if (std::signbit(radius) || colour < kOmitted) RaiseFault(kIllegalFunctionCall);
  const float rounded = std::nearbyint(radius);
  // Negated so that NaN faults as well, before the cast to int below.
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
  // d decides whether y drops as x grows by one. Radius 3 visits (0, 3), (1, 3) and (2, 2), with d
  // going -2, 1, 2. Each round plots eight mirrored points, and those that coincide are written
  // and charged again: 24 writes for 16 distinct pixels, and eight for radius 0.
  int d = 1 - y;
  for (;;) {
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

std::array<uint8_t, 8> CellRowPixels(uint8_t bits, uint8_t foreground, uint8_t background) {
  constexpr uint64_t kEveryByte = 0x0101010101010101u;
  const uint64_t mask = kCellRowMasks[bits];
  // Multiplying by kEveryByte copies the colour into all eight bytes without carries; the mask
  // then picks one colour for each byte.
  const uint64_t pixels = (mask & (kEveryByte * foreground)) | (~mask & (kEveryByte * background));
  std::array<uint8_t, 8> row;
  std::memcpy(row.data(), &pixels, row.size());
  return row;
}

void DrawingSurface::WriteCellRow(int x, int y, uint8_t bits, uint8_t foreground,
                                  uint8_t background) {
  // A row above or below the clip area costs nothing, whereas one cut off at the left or right is
  // still charged for all 8 pixels.
  if (y < kClipTop || y > kClipBottom) return;
  const std::array<uint8_t, 8> pixels = CellRowPixels(bits, foreground, background);
  const int first = std::max(0, kClipLeft - x);
  const int last = std::min(8, kClipRight + 1 - x);
  // With the left edge at 0, x = -3 gives first 3 and last 8, so five pixels are copied. For a
  // cell wholly to one side the test also keeps a negative length from turning into a huge size.
  if (first < last) {
    std::memcpy(Row(y) + (x + first), pixels.data() + first, static_cast<size_t>(last - first));
  }
  clock_.Charge(8 * kCosts.pixel);
}

void DrawingSurface::WriteCell(int x, int y, std::span<const uint8_t, 16> rows, uint8_t foreground,
                               uint8_t background) {
  for (size_t line = 0; line < rows.size(); ++line)
    WriteCellRow(x, y + static_cast<int>(line), rows[line], foreground, background);
}

bool DrawingSurface::WriteCellPixels(int x, int y, std::span<const uint8_t* const> cells) {
  const auto count = static_cast<int>(cells.size());
  const Nanos cost = Nanos{16 * 8} * count * kCosts.pixel;
  // The right and bottom tests compare exclusive ends, so a cell may touch the last column or row.
  // The clock is asked last, once the cells are known to fit.
  if (x < kClipLeft || x + 8 * count > kClipRight + 1 || y < kClipTop || y + 16 > kClipBottom + 1 ||
      clock_.SyncWithin(cost))
    return false;
  uint8_t* const top = Row(y) + x;
  for (int cell = 0; cell < count; ++cell) {
    const uint8_t* from = cells[static_cast<size_t>(cell)];
    uint8_t* at = top + 8 * cell;
    // A cell's rows lie 8 bytes apart in its own 128 bytes, but a screen width apart in the
    // picture.
    for (size_t line = 0; line < 16; ++line, at += kScreenWidth, from += 8)
      std::memcpy(at, from, 8);
  }
  clock_.Charge(cost);
  return true;
}

}  // namespace karvellon
