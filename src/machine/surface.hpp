// The drawing surface: 640 x 480 attribute bytes with the pen, colour, line style and macro
// state, and the primitives that draw on it. Failures throw a Fault; see fault.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/host.hpp"
#include "machine/clock.hpp"
#include "machine/simd_level.hpp"

namespace karvellon {

template <typename Scan>
class PaintWalk;

struct Point {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A real coordinate pair taken as a point: each rounded to the nearest integer, halves to even.
// A value outside the 16-bit range is an "Overflow".
Point RealPoint(float x, float y);

// The colour rule: low 8 bits, anything above 15 taken as 15.
uint8_t ReduceColour(int value);
// The 8 pixels of one row of a character cell, leftmost first: `foreground` where a bit of
// `bits` is set (bit 7 leftmost), `background` elsewhere.
std::array<uint8_t, 8> CellRowPixels(uint8_t bits, uint8_t foreground, uint8_t background);

inline constexpr uint8_t kForeground = 15;
inline constexpr uint8_t kBackground = 0;
inline constexpr int16_t kOmitted = -1;
inline constexpr int16_t kSolid = -1;  // the all-ones line style

struct Pen {
  int16_t x = 320;
  int16_t y = 240;
  uint8_t fractionX = 128;  // 1/256 pixel; 128 is exactly on the pixel
  uint8_t fractionY = 128;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Scale, turn and prefix flags of the macro language, reset with the surface.
struct MacroState {
  uint8_t scale = 0;  // 0: unset, one unit per pixel like 4
  bool turned = false;
  float cosine = 0;  // the three turn factors: cos, -sin, sin
  float minusSine = 0;
  float sine = 0;
  bool blank = false;   // B: the next move draws nothing
  bool noMove = false;  // N: the next move leaves the pen where it was
};

class DrawingSurface {
 public:
  explicit DrawingSurface(VirtualClock& clock);
  // A surface whose paint queue holds `paintQueueCapacity` entries, rounded up to a power of
  // two, instead of the fixed capacity (2 at least: a paint starts with two entries); only
  // tests use it, to reach the queue's limit with a small picture.
  DrawingSurface(VirtualClock& clock, size_t paintQueueCapacity);

  // The picture: row-major attributes, valid in and out of graphics mode.
  std::span<const uint8_t> Pixels() const {
    return {pixels_.data(), static_cast<size_t>(kScreenPixels)};
  }
  uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * kScreenWidth + x]; }

  bool InGraphicsMode() const { return graphics_; }
  void EnterGraphicsMode();
  // Back to the character mode found at start: drawing fails again from here on.
  void LeaveGraphicsMode();

  uint8_t CurrentColour() const { return colour_; }
  void SetCurrentColour(int value) { colour_ = ReduceColour(value); }
  const Pen& PenPosition() const { return pen_; }
  void SetPen(const Pen& pen) { pen_ = pen; }
  uint16_t LineStyle() const { return lineStyle_; }
  MacroState& Macro() { return macro_; }
  const MacroState& Macro() const { return macro_; }

  void DrawLine(Point p1, Point p2, int16_t colour = kOmitted, int16_t style = kSolid);
  void DrawBox(Point p1, Point p2, int16_t colour = kOmitted, int16_t style = kSolid);
  void FillBox(Point p1, Point p2, int16_t colour = kOmitted);
  void DrawCircle(Point centre, float radius, int16_t colour = kOmitted);
  void FloodPaint(Point seed, int16_t paint = kOmitted, int16_t border = kOmitted);
  float QueryPen(int16_t selector) const;
  void ClearScreen();

  // For the macro language: a clipped stroke between two integer points in the current colour
  // and line style (from `from` is the line's first endpoint), and the flood paint from its
  // seed-row step with the pen pixel as seed, colours already reduced. PaintAt stores `paint` in
  // CurrentColour and paints nothing when the seed is off the surface. Neither moves the pen.
  void Stroke(Point from, Point to);  // in line: surface_stroke.hpp
  void PaintAt(Point seed, uint8_t paint, uint8_t border);

  // For the console: writes one 8-pixel row of a character cell at (x, y), bit 7 leftmost, and
  // charges the clock for the 8 pixels. Pixels off the surface are skipped.
  void WriteCellRow(int x, int y, uint8_t bits, uint8_t foreground, uint8_t background);
  // The whole 8 x 16 cell at (x, y), its rows top down, each written and charged by
  // WriteCellRow.
  void WriteCell(int x, int y, std::span<const uint8_t, 16> rows, uint8_t foreground,
                 uint8_t background);
  // Cells side by side from (x, y) rightwards, each given as its 16 rows of 8 pixels, written
  // and charged at once when they lie wholly on the surface and no sync point falls within
  // them; else nothing is written and the answer is false (WriteCell then writes each cell row
  // by row).
  bool WriteCellPixels(int x, int y, std::span<const uint8_t* const> cells);

  // The paint queue's fixed capacity, in entries: far more than any paint of this surface has
  // pending at once (a whole-screen paint keeps one or two).
  static constexpr size_t kPaintQueueCapacity = 1 << 16;

 private:
  // A queue slot, left as it is when made: slots are written before they are read, and clearing
  // a whole queue on each new surface would cost more than most paints. It holds an entry: the
  // row it was made on (as the index of its first pixel), its first column, its length, and its
  // direction as the step to the row it leads to (kScreenWidth down, -kScreenWidth up).
  struct PaintSlot {
    PaintSlot() {}  // not "= default", which would have the queue zeroed
    int32_t row, first, length, step;
  };
  template <typename Scan>
  friend class PaintWalk;  // the flood paint's walk (surface_paint.cpp)

  // Every drawing call checks the mode, so the check is inline and its fault out of line.
  void RequireGraphics() const {
    if (!graphics_) [[unlikely]]
      NotInGraphics();
  }
  [[noreturn, gnu::cold, gnu::noinline]] static void NotInGraphics();
  void TakePoint(Point p);
  void ResetState();
  // The clipped line from a to b in the current colour and line style.
  void Line(Point a, Point b);
  // The flood paint's walk (surface_paint.cpp), at the leaf scanners' level.
  void Flood(int x, int y, uint8_t paint, uint8_t border);
  uint8_t* Row(int y) { return pixels_.data() + static_cast<ptrdiff_t>(y) * kScreenWidth; }

  VirtualClock& clock_;
  // The screen, and after it bytes that are never drawn, for the scanners' reads past a span's
  // end (kScanSlack).
  static constexpr size_t kPixelSlack = 16;
  std::vector<uint8_t> pixels_;
  bool graphics_ = false;
  uint8_t colour_ = kForeground;
  Pen pen_;
  uint16_t lineStyle_ = 0xFFFF;
  MacroState macro_;
  // The paint queue: a ring of fixed capacity, a power of two, allocated (not cleared) at the
  // first paint.
  size_t paintQueueCapacity_;
  std::unique_ptr<PaintSlot[]> paintQueue_;
  // The leaf scanners' instruction-set level, as in force when the surface was made.
  SimdLevel simd_;
};

}  // namespace karvellon
