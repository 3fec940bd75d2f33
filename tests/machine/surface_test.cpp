/*
 * Drives a DrawingSurface through its public calls and checks the picture, the pen, the current
 * colour, the faults and the time charged to its VirtualClock. The early tests turn the picture
 * into a set of coordinates and compare it with hand-worked sets or with a second surface. The
 * paint tests compare with a search over open pixels or with ReferencePaint, which works from a
 * copy of the picture taken before the paint. Where the progress of a paint matters, a host given
 * to the clock reads the surface's live pixels at sync points, so it has to be attached before the
 * paint starts.
 */
#include "machine/surface.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "machine/surface_stroke.hpp"
#include "support/reference_paint.hpp"

namespace karvellon {
namespace {

using testing::BoxDigest;
using testing::ReferencePaint;

using Pixel = std::pair<int, int>;

// Narrows explicitly, since braces refuse to turn a loop's int into an int16_t; the arguments must
// already fit in 16 bits.
Point P(int x, int y) {
  return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}
using PixelSet = std::set<Pixel>;

// Reads the whole screen, so stray pixels far from a shape show up as well. A pixel drawn in the
// background colour cannot be told from an untouched one.
PixelSet Lit(const DrawingSurface& surface, uint8_t background = 0) {
  PixelSet lit;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (surface.At(x, y) != background) lit.insert({x, y});
    }
  }
  return lit;
}

PixelSet Rectangle(int left, int top, int right, int bottom) {
  PixelSet pixels;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) pixels.insert({x, y});
  }
  return pixels;
}

// Turns a Fault into its message so that a test can compare it with the fault constants; a normal
// return gives "no fault". Other exception types are not caught here and fail the test.
std::string FaultOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Fault& fault) {
    return fault.message;
  }
  return "no fault";
}

// GoogleTest builds a new fixture for each test, so pictures and clock time do not carry over
// between tests. The surface charges the clock it is given, so clock is declared first: members
// are built in order and destroyed in reverse.
class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { surface.EnterGraphicsMode(); }

  // Marks the pen with fraction bytes a primitive must overwrite.
  void SmudgePen() { surface.SetPen(Pen{1, 2, 7, 9}); }

  VirtualClock clock;
  DrawingSurface surface{clock};
};

// --- points and colours ---

TEST(RealPoint, RoundsHalvesToEven) {
  // Exact halves go to the even neighbour: 100.5 becomes 100 but 101.5 becomes 102, and -0.5
  // becomes 0.
  EXPECT_EQ(RealPoint(100.5f, 101.5f), (Point{100, 102}));
  EXPECT_EQ(RealPoint(-0.5f, 2.5f), (Point{0, 2}));
  EXPECT_EQ(RealPoint(3.5f, -1.5f), (Point{4, -2}));
  EXPECT_EQ(RealPoint(2.49f, -2.51f), (Point{2, -3}));
  EXPECT_EQ(RealPoint(32767.4f, -32768.4f), (Point{32767, -32768}));
}

TEST(RealPoint, OutsideTheSixteenBitRangeIsAnOverflow) {
  // 32767.5 lies halfway, and its even neighbour 32768 is one past the largest int16_t.
  EXPECT_EQ(FaultOf([] { RealPoint(32767.5f, 0); }), kOverflow);
  EXPECT_EQ(FaultOf([] { RealPoint(0, -32768.6f); }), kOverflow);
  EXPECT_EQ(FaultOf([] { RealPoint(1e9f, 0); }), kOverflow);
}

TEST(ReduceColour, KeepsLowEightBitsAndTakesAboveFifteenAsFifteen) {
  // Two steps in order: 261 & 255 is 5, which stays, while -1 & 255 is 255, which is above 15 and
  // becomes 15. Capping first would turn 256 into 15 instead of 0.
  const std::vector<std::pair<int, int>> cases = {{0, 0},   {7, 7},   {15, 15}, {16, 15}, {255, 15},
                                                  {256, 0}, {261, 5}, {-1, 15}, {-256, 0}};
  for (const auto& [value, reduced] : cases) {
    EXPECT_EQ(ReduceColour(value), reduced) << value;
  }
}

TEST_F(SurfaceTest, ColoursDrawReducedAndStayCurrent) {
  // Colour 4 underneath makes a line in colour 0 visible: an untouched pixel would read 4.
  surface.FillBox({0, 0}, {20, 20}, 4);
  surface.DrawLine({0, 1}, {5, 1}, 16);
  EXPECT_EQ(surface.At(3, 1), 15);
  surface.DrawLine({0, 2}, {5, 2}, 256);
  EXPECT_EQ(surface.At(3, 2), 0);
  EXPECT_EQ(surface.CurrentColour(), 0);
  // The current colour is 0 at this point, so 15 shows that an omitted colour means the default
  // and not the current one.
  surface.DrawLine({0, 3}, {5, 3}, kOmitted);
  EXPECT_EQ(surface.At(3, 3), 15);
  surface.DrawLine({0, 4}, {5, 4}, 261);
  EXPECT_EQ(surface.At(3, 4), 5);
  EXPECT_EQ(surface.CurrentColour(), 5);
}

TEST_F(SurfaceTest, RealCoordinatesDrawAtTheirRoundedPixel) {
  const Point p = RealPoint(100.5f, 101.5f);
  surface.DrawLine(p, p, 3);
  EXPECT_EQ(Lit(surface), (PixelSet{{100, 102}}));
}

// --- lines ---

struct LineCase {
  Point p1, p2;
  PixelSet pixels;
};

TEST_F(SurfaceTest, LineRuleStartsAtTheLeftEndpointWithFourTimesMinorMinusMajor) {
  // The sets fit a running value that starts at 4 * minor - major, gains 4 * minor per pixel and
  // loses 4 * major at a step. For (0,0)-(10,1) it reads -6, -2, 2 at x = 1, 2, 3, so y steps at x
  // = 3. For (0,0)-(7,2) it starts at 1 and steps at once, then runs -19, -11, -3, 5 and steps
  // again at x = 5.
  const PixelSet shallow = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1},
                            {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
  const PixelSet twoSteps = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}};
  const PixelSet rising = {{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 0}};
  const PixelSet steep = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {2, 7}};
  // Lopsided lines are given in both directions with one expected set, because the walk begins at
  // the left endpoint whichever comes first; walking from the right one would put the steps
  // elsewhere.
  const std::vector<LineCase> cases = {
      {{0, 0}, {10, 1}, shallow},
      {{10, 1}, {0, 0}, shallow},
      {{0, 0}, {7, 2}, twoSteps},
      {{7, 2}, {0, 0}, twoSteps},
      {{0, 2}, {7, 0}, rising},
      {{7, 0}, {0, 2}, rising},
      {{0, 0}, {2, 7}, steep},
      {{2, 7}, {0, 0}, steep},
      {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {{4, 0}, {0, 4}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
      {{3, 4}, {3, 0}, Rectangle(3, 0, 3, 4)},
      {{5, 2}, {0, 2}, Rectangle(0, 2, 5, 2)},
      {{9, 9}, {9, 9}, {{9, 9}}},
  };
  for (const LineCase& c : cases) {
    surface.ClearScreen();
    SmudgePen();
    surface.DrawLine(c.p1, c.p2, 2);
    EXPECT_EQ(Lit(surface), c.pixels)
        << c.p1.x << "," << c.p1.y << " - " << c.p2.x << "," << c.p2.y;
    // The pen goes to the second point as given, even where drawing ran from it towards the first,
    // and both smudged fraction bytes have to be replaced.
    EXPECT_EQ(surface.PenPosition(), (Pen{c.p2.x, c.p2.y, 128, 128}));
  }
}

TEST_F(SurfaceTest, LongLinesEndOnTheirFarEndpoint) {
  const std::vector<std::pair<Point, Point>> lines = {{{0, 0}, {639, 479}}, {{639, 0}, {0, 479}},
                                                      {{0, 479}, {639, 1}}, {{17, 3}, {600, 470}},
                                                      {{600, 3}, {17, 40}}, {{5, 470}, {9, 2}}};
  for (const auto& [p1, p2] : lines) {
    surface.ClearScreen();
    surface.DrawLine(p1, p2, 1);
    const int major = std::max(std::abs(p2.x - p1.x), std::abs(p2.y - p1.y));
    EXPECT_EQ(Lit(surface).size(), static_cast<size_t>(major + 1));
    EXPECT_EQ(surface.At(p1.x, p1.y), 1);
    EXPECT_EQ(surface.At(p2.x, p2.y), 1);
  }
}

TEST_F(SurfaceTest, LineStyleRotatesOncePerPixelAndResetsToSolid) {
  // 0xF0F0 is read from its top bit: four pixels on, four off. After 16 pixels the pattern has
  // come round, so pixels 16 to 19 are on again. The value is too large for a positive int16_t,
  // hence the cast.
  surface.DrawLine({0, 0}, {19, 0}, 3, static_cast<int16_t>(0xF0F0));
  PixelSet expected = Rectangle(0, 0, 3, 0);
  expected.merge(Rectangle(8, 0, 11, 0));
  expected.merge(Rectangle(16, 0, 19, 0));
  EXPECT_EQ(Lit(surface), expected);
  EXPECT_EQ(surface.LineStyle(), 0xFFFF);

  surface.ClearScreen();
  surface.DrawLine({0, 0}, {19, 0}, 3, static_cast<int16_t>(0x8000));
  EXPECT_EQ(Lit(surface), (PixelSet{{0, 0}, {16, 0}}));
}

TEST_F(SurfaceTest, BoxStyleRunsOnFromSideToSide) {
  // Bits in side order: bottom 1000, top 0001, right 0000, left 1001.
  surface.DrawBox({0, 0}, {3, 3}, 3, static_cast<int16_t>(0x8109));
  // Each side has four pixels, corners included, and so uses four bits. A 0 bit writes nothing:
  // the top side sets (3,0), and the right side's 0 bit leaves it lit. (0,3) is set by both the
  // bottom and the left side, while (3,3) gets a 0 from both of its sides and stays dark.
  EXPECT_EQ(Lit(surface), (PixelSet{{0, 3}, {3, 0}, {0, 0}}));
  EXPECT_EQ(surface.LineStyle(), 0xFFFF);
}

TEST_F(SurfaceTest, ClippedLinesReachTheEdgeRoundingHalvesAwayFromZero) {
  struct ClipCase {
    Point p1, p2;  // given
    Point c1, c2;  // what is left after clipping
  };
  // The half is rounded on the offset from the endpoint that moves: 0 + 2.5 gives 3, but 5 - 2.5
  // gives 2, because -2.5 rounds to -3. The third case is the first one backwards and still meets
  // the edge at 3.
  const std::vector<ClipCase> cases = {
      {{-5, 0}, {5, 5}, {0, 3}, {5, 5}},  // y at the edge is 2.5
      {{-5, 5}, {5, 0}, {0, 2}, {5, 0}},  // 5 - 2.5
      {{5, 5}, {-5, 0}, {5, 5}, {0, 3}},  // the second endpoint moved
      {{-10, 5}, {10, 5}, {0, 5}, {10, 5}},
      {{-100, 240}, {1000, 240}, {0, 240}, {639, 240}},
      {{630, 470}, {650, 490}, {630, 470}, {639, 479}},
      {{320, -100}, {320, 600}, {320, 0}, {320, 479}},
  };
  for (const ClipCase& c : cases) {
    // The reference draws the clipped line as a line of its own, so the pixel steps are expected
    // to be worked out afresh from the clipped endpoints, not carried over from the full line.
    VirtualClock referenceClock;
    DrawingSurface reference(referenceClock);
    reference.EnterGraphicsMode();
    reference.DrawLine(c.c1, c.c2, 6);
    surface.ClearScreen();
    surface.DrawLine(c.p1, c.p2, 6);
    EXPECT_EQ(Lit(surface), Lit(reference)) << c.p1.x << "," << c.p1.y;
    // Two blank pictures would compare equal, so one pixel is also checked directly.
    EXPECT_EQ(surface.At(c.c1.x, c.c1.y), 6);
    EXPECT_EQ(surface.PenPosition(), (Pen{c.p2.x, c.p2.y, 128, 128}));
  }
}

TEST_F(SurfaceTest, LinesWhollyOffTheSurfaceDrawNothingButMoveThePen) {
  // The last line is the hard one: its bounding box overlaps the screen, but x + y is -290 along
  // it, so it passes the corner outside. No clear is needed between rounds, as nothing may be
  // drawn.
  const std::vector<std::pair<Point, Point>> lines = {{{-10, -10}, {-1, 300}},
                                                      {{-10, 500}, {700, 480}},
                                                      {{640, 0}, {700, 479}},
                                                      {{-300, 10}, {10, -300}}};
  for (const auto& [p1, p2] : lines) {
    SmudgePen();
    surface.DrawLine(p1, p2, 9);
    EXPECT_TRUE(Lit(surface).empty());
    EXPECT_EQ(surface.PenPosition(), (Pen{p2.x, p2.y, 128, 128}));
  }
}

TEST_F(SurfaceTest, StrokeClipsFromItsFirstEndpointAndLeavesThePen) {
  SmudgePen();
  surface.SetCurrentColour(12);
  // Stroke takes no colour, so it draws in the current one, and unlike DrawLine it leaves the
  // smudged pen as it was.
  surface.Stroke({5, 5}, {-5, 0});
  EXPECT_EQ(surface.At(0, 3), 12);
  EXPECT_EQ(surface.At(5, 5), 12);
  EXPECT_EQ(surface.PenPosition(), (Pen{1, 2, 7, 9}));

  surface.ClearScreen();
  surface.Stroke({10, 1}, {0, 0});
  EXPECT_EQ(Lit(surface).size(), 11u);
  // 15 because ClearScreen reset the colour from 12; the step at x = 3 shows the left-endpoint
  // rule of DrawLine at work here too.
  EXPECT_EQ(surface.At(3, 1), 15);
}

// --- boxes ---

TEST_F(SurfaceTest, BoxSetsExactlyItsEdgesAndLeavesThePenAtTheSecondCorner) {
  surface.DrawBox({19, 19}, {619, 459}, 14);
  PixelSet edges = Rectangle(19, 19, 619, 19);
  edges.merge(Rectangle(19, 459, 619, 459));
  edges.merge(Rectangle(19, 19, 19, 459));
  edges.merge(Rectangle(619, 19, 619, 459));
  EXPECT_EQ(Lit(surface), edges);
  EXPECT_EQ(surface.QueryPen(0), 619.0f);
  EXPECT_EQ(surface.QueryPen(1), 459.0f);
}

TEST_F(SurfaceTest, FillBoxFillsTheSamePixelsWhicheverCornersAreGiven) {
  const std::vector<std::pair<Point, Point>> corners = {
      {{10, 20}, {30, 40}}, {{30, 40}, {10, 20}}, {{10, 40}, {30, 20}}, {{30, 20}, {10, 40}}};
  for (const auto& [p1, p2] : corners) {
    surface.ClearScreen();
    surface.FillBox(p1, p2, 5);
    EXPECT_EQ(Lit(surface), Rectangle(10, 20, 30, 40));
    EXPECT_EQ(surface.PenPosition(), (Pen{p2.x, p2.y, 128, 128}));
  }
}

TEST_F(SurfaceTest, FillBoxClipsOnceAndSkipsABoxWhollyOutside) {
  surface.FillBox({-5, -5}, {3, 2}, 5);
  surface.FillBox({636, 470}, {1000, 1000}, 5);
  PixelSet expected = Rectangle(0, 0, 3, 2);
  expected.merge(Rectangle(636, 470, 639, 479));
  EXPECT_EQ(Lit(surface), expected);

  surface.ClearScreen();
  surface.FillBox({-1, 3}, {640, 40}, 5);  // full rows, more than one band
  surface.FillBox({700, 500}, {-10, 470}, 5);
  expected = Rectangle(0, 3, 639, 40);
  expected.merge(Rectangle(0, 470, 639, 479));
  EXPECT_EQ(Lit(surface), expected);

  surface.ClearScreen();
  // The right edge is at -1, so no column is on the screen; the pen and the current colour are
  // updated all the same.
  surface.FillBox({-50, 10}, {-1, 20}, 5);
  EXPECT_TRUE(Lit(surface).empty());
  EXPECT_EQ(surface.PenPosition(), (Pen{-1, 20, 128, 128}));
  EXPECT_EQ(surface.CurrentColour(), 5);
}

// --- circles ---

PixelSet Mirrored(const std::vector<Pixel>& octant, int cx, int cy) {
  // Points on an axis or a diagonal map onto each other, and the set keeps them once: (0,6) and
  // (4,4) give four pixels each, (1,6) gives eight.
  PixelSet pixels;
  for (const auto& [x, y] : octant) {
    for (const auto& [px, py] : std::vector<Pixel>{
             {y, -x}, {-x, -y}, {-y, x}, {x, y}, {x, -y}, {-y, -x}, {-x, y}, {y, x}}) {
      pixels.insert({cx + px, cy + py});
    }
  }
  return pixels;
}

TEST_F(SurfaceTest, CircleOfRadiusSixPlotsFortyPointsOnThirtyTwoPixels) {
  surface.DrawCircle({100, 100}, 6.0f, 10);
  const PixelSet lit = Lit(surface);
  EXPECT_EQ(lit.size(), 32u);
  EXPECT_EQ(lit, Mirrored({{0, 6}, {1, 6}, {2, 6}, {3, 5}, {4, 4}}, 100, 100));
  // Time is charged per plotted point, not per distinct pixel: five octant points give 5 * 8 = 40
  // plots, but 4 + 8 + 8 + 8 + 4 = 32 pixels.
  EXPECT_EQ(clock.Now(), 40 * kCosts.pixel);
  EXPECT_EQ(surface.PenPosition(), (Pen{100, 100, 128, 128}));
  EXPECT_EQ(surface.CurrentColour(), 10);
}

TEST_F(SurfaceTest, SmallCircles) {
  surface.DrawCircle({50, 50}, 1.0f);
  EXPECT_EQ(Lit(surface), (PixelSet{{49, 50}, {51, 50}, {50, 49}, {50, 51}}));
  surface.ClearScreen();
  surface.DrawCircle({50, 50}, 0.0f);
  EXPECT_EQ(Lit(surface), (PixelSet{{50, 50}}));
  surface.ClearScreen();
  surface.DrawCircle({50, 50}, 0.4f);
  EXPECT_EQ(Lit(surface), (PixelSet{{50, 50}}));

  VirtualClock referenceClock;
  DrawingSurface reference(referenceClock);
  reference.EnterGraphicsMode();
  reference.DrawCircle({50, 50}, 2.0f);
  surface.ClearScreen();
  // 2.5 rounds to the even 2, so the picture has to match a radius of 2.
  surface.DrawCircle({50, 50}, 2.5f);
  EXPECT_EQ(Lit(surface), Lit(reference));
}

TEST_F(SurfaceTest, CircleSkipsPointsOffTheSurface) {
  surface.DrawCircle({0, 0}, 6.0f, 10);
  EXPECT_EQ(Lit(surface),
            (PixelSet{{6, 0}, {6, 1}, {6, 2}, {5, 3}, {4, 4}, {3, 5}, {2, 6}, {1, 6}, {0, 6}}));
}

TEST_F(SurfaceTest, CircleRadiusAndColourChecks) {
  EXPECT_EQ(FaultOf([&] { surface.DrawCircle({10, 10}, -1.0f); }), kIllegalFunctionCall);
  // The sign is tested before rounding: -0.3 would round to a zero radius, which is accepted when
  // positive. A plain comparison with 0 would let -0.0 through.
  EXPECT_EQ(FaultOf([&] { surface.DrawCircle({10, 10}, -0.0f); }), kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([&] { surface.DrawCircle({10, 10}, -0.3f); }), kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([&] { surface.DrawCircle({10, 10}, 5.0f, -2); }), kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([&] { surface.DrawCircle({10, 10}, 32767.5f); }), kOverflow);
  EXPECT_EQ(FaultOf([&] { surface.DrawCircle({10, 10}, 1e6f); }), kOverflow);
  EXPECT_TRUE(Lit(surface).empty());
  EXPECT_EQ(FaultOf([&] { surface.DrawCircle({10, 10}, 32767.4f, 3); }), "no fault");
}

// --- flood paint ---

// Every open pixel 4-connected to the seed: what a paint without the non-spreading rule covers.
PixelSet Reachable(const DrawingSurface& surface, Pixel seed, uint8_t border) {
  // A breadth-first search. A pixel may be queued by several neighbours; insert reports the
  // repeats and they are dropped, which also ends the search.
  PixelSet seen;
  std::deque<Pixel> pending{seed};
  while (!pending.empty()) {
    const auto [x, y] = pending.front();
    pending.pop_front();
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) continue;
    if (surface.At(x, y) == border || !seen.insert({x, y}).second) continue;
    pending.insert(pending.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return seen;
}

TEST_F(SurfaceTest, PaintOfTheClearedScreenWithBorderOmittedCoversEveryPixel) {
  surface.ClearScreen();
  surface.FloodPaint({0, 0}, 1);
  EXPECT_EQ(std::count(surface.Pixels().begin(), surface.Pixels().end(), 1), kScreenPixels);
  EXPECT_EQ(surface.PenPosition(), (Pen{0, 0, 128, 128}));
  EXPECT_EQ(surface.CurrentColour(), 1);
}

TEST_F(SurfaceTest, PaintFillsInsideItsBorderOverOtherColoursAndStopsThere) {
  surface.DrawBox({10, 10}, {100, 60}, 1);
  surface.DrawCircle({55, 35}, 12.0f, 1);  // an island the paint goes round
  surface.DrawLine({12, 12}, {40, 50}, 3);
  surface.FillBox({70, 20}, {80, 30}, 12);
  surface.FillBox({200, 200}, {210, 210}, 3);  // outside: untouched
  const std::vector<uint8_t> before(surface.Pixels().begin(), surface.Pixels().end());
  const PixelSet inside = Reachable(surface, {11, 11}, 1);

  surface.FloodPaint({11, 11}, 5, 1);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // A covered pixel turns to 5 whatever it held, such as the 3 of the line or the 12 of the
      // box; the rest keep their old values, border included.
      const uint8_t expected = inside.count({x, y}) != 0 ? 5 : before[y * kScreenWidth + x];
      ASSERT_EQ(surface.At(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(surface.At(55, 35), 0);  // inside the island
}

TEST_F(SurfaceTest, PaintTurnsBackIntoPocketsAboveAndBelow) {
  // A serpentine of corridors 3 wide: each bend needs an entry in the opposite direction,
  // both past the left and past the right end of the run it came from.
  surface.DrawBox({100, 100}, {160, 200}, 1);
  // Seven wall pairs give 15 corridors. Walls from the top stop at 190 and the others start at
  // 110, so the ways through alternate between bottom and top.
  for (int wall = 104; wall < 160; wall += 8) {
    surface.DrawLine(P(wall, 100), P(wall, 190), 1);
    surface.DrawLine(P(wall + 4, 110), P(wall + 4, 200), 1);
  }
  const PixelSet inside = Reachable(surface, {142, 150}, 1);
  // One corridor is about 300 pixels (3 by 99), so more than 4000 proves that the corridors are
  // joined up and the test does not pass on a small region.
  ASSERT_GT(inside.size(), 4000u);  // every corridor, not just the seed's
  surface.FloodPaint({142, 150}, 2, 1);
  PixelSet painted;
  for (const Pixel& p : Lit(surface)) {
    if (surface.At(p.first, p.second) == 2) painted.insert(p);
  }
  EXPECT_EQ(painted, inside);
}

TEST_F(SurfaceTest, PaintSeededOnItsBorderPaintsNothingButMovesThePen) {
  surface.DrawBox({10, 10}, {20, 20}, 4);
  const PixelSet before = Lit(surface);
  SmudgePen();
  surface.FloodPaint({10, 15}, 6, 4);
  EXPECT_EQ(Lit(surface), before);
  EXPECT_EQ(surface.PenPosition(), (Pen{10, 15, 128, 128}));
  EXPECT_EQ(surface.CurrentColour(), 6);
  // The box was charged 44 pixels for its 40 distinct ones, since its four corners belong to two
  // sides each. Nothing is added for the paint.
  EXPECT_EQ(clock.Now(), static_cast<Nanos>(before.size() + 4) * kCosts.pixel);
}

TEST_F(SurfaceTest, PaintSeededOffTheSurfacePaintsNothing) {
  for (const Point seed : {Point{-1, 5}, Point{640, 5}, Point{5, -1}, Point{5, 480}}) {
    surface.FloodPaint(seed, 6, 4);
    EXPECT_TRUE(Lit(surface).empty());
    EXPECT_EQ(surface.PenPosition(), (Pen{seed.x, seed.y, 128, 128}));
  }
}

TEST_F(SurfaceTest, PaintOfARegionAlreadyInThePaintColourChangesNothing) {
  surface.FillBox({10, 10}, {50, 50}, 5);
  surface.DrawBox({10, 10}, {50, 50}, 1);
  surface.FillBox({20, 20}, {24, 24}, 1);
  const std::vector<uint8_t> before(surface.Pixels().begin(), surface.Pixels().end());
  surface.FloodPaint({30, 30}, 5, 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), surface.Pixels().begin()));
}

TEST_F(SurfaceTest, PaintDoesNotSpreadThroughARunAlreadyInThePaintColour) {
  surface.DrawBox({10, 10}, {50, 50}, 1);
  surface.DrawLine({11, 30}, {49, 30}, 5);  // a band right across the inside
  // The band at y = 30 is open, not border, yet the paint stops there: a run that is already
  // wholly in the paint colour is not spread from. Above it the paint reaches (49,29); below it
  // rows 31 to 49 keep their 0s.
  surface.FloodPaint({20, 20}, 5, 1);
  EXPECT_EQ(surface.At(20, 11), 5);
  EXPECT_EQ(surface.At(49, 29), 5);
  EXPECT_EQ(surface.At(20, 31), 0);
  EXPECT_EQ(surface.At(49, 49), 0);
  int paintedBelow = 0;
  for (int y = 31; y < 50; ++y) {
    for (int x = 11; x < 50; ++x) paintedBelow += surface.At(x, y) == 5;
  }
  EXPECT_EQ(paintedBelow, 0);
}

TEST_F(SurfaceTest, PaintAtUsesItsColoursAndLeavesThePen) {
  surface.DrawBox({10, 10}, {20, 20}, 8);
  SmudgePen();
  surface.PaintAt({15, 15}, 3, 8);
  EXPECT_EQ(surface.At(15, 15), 3);
  EXPECT_EQ(surface.At(11, 19), 3);
  EXPECT_EQ(surface.At(21, 15), 0);
  EXPECT_EQ(surface.CurrentColour(), 3);
  EXPECT_EQ(surface.PenPosition(), (Pen{1, 2, 7, 9}));

  // Even with a seed off the screen the colour becomes current.
  surface.PaintAt({700, 15}, 4, 8);
  EXPECT_EQ(surface.CurrentColour(), 4);
}

TEST(FloodPaintQueue, RunsOutOfMemoryWhenItCannotGrowAndKeepsWhatItPainted) {
  VirtualClock clock;
  // The small second argument leaves too little room for the 40 teeth that the open row leads to.
  DrawingSurface surface(clock, 8);
  surface.EnterGraphicsMode();
  // A comb: one open row above 40 teeth, each tooth a run of its own.
  surface.DrawBox({0, 100}, {80, 120}, 1);
  for (int x = 2; x < 80; x += 2) surface.DrawLine(P(x, 102), P(x, 119), 1);
  EXPECT_EQ(FaultOf([&] { surface.FloodPaint({40, 101}, 7, 1); }), kOutOfMemory);
  // Row 101 is one run from x = 1 to 79 and is painted before the teeth. The first tooth has been
  // started when the fault comes, the last has not, and the paint already laid down stays.
  EXPECT_EQ(surface.At(1, 101), 7);
  EXPECT_EQ(surface.At(79, 101), 7);
  EXPECT_EQ(surface.At(1, 102), 7);
  EXPECT_EQ(surface.At(79, 119), 0);

  // The next paint starts with an empty queue.
  surface.FillBox({200, 200}, {210, 210}, 1);
  // Border 0 makes the cleared surroundings the limit, so this paint stays in the 11 by 11 block.
  // Work left queued by the failed paint could show up here as another fault.
  EXPECT_EQ(FaultOf([&] { surface.FloodPaint({205, 205}, 3, 0); }), "no fault");
}

TEST(FloodPaintQueue, TheFixedCapacityHoldsAWholeScreenComb) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  surface.EnterGraphicsMode();
  // Walls in the odd columns leave 320 open columns, one pixel wide, joined by rows 0 and 479. The
  // gaps made next, in every second wall and four rows apart, join neighbouring columns as well,
  // so runs branch down the height of the screen.
  for (int x = 1; x < kScreenWidth; x += 2) surface.DrawLine(P(x, 1), P(x, 478), 1);
  for (int y = 3; y < kScreenHeight; y += 4) {
    for (int x = 1; x < kScreenWidth; x += 4) surface.DrawLine(P(x, y), P(x, y), 0);
  }
  EXPECT_EQ(FaultOf([&] { surface.FloodPaint({0, 0}, 5, 1); }), "no fault");
  // The search may run after the paint: 5 is as open to it as 0 was, and the picture held no 5s
  // before.
  EXPECT_EQ(Reachable(surface, {0, 0}, 1).size(),
            static_cast<size_t>(std::count(surface.Pixels().begin(), surface.Pixels().end(), 5)));
}

// --- state, pen and mode ---

TEST_F(SurfaceTest, ModeEntryAndClearResetTheSurface) {
  EXPECT_EQ(surface.QueryPen(0), 320.0f);
  EXPECT_EQ(surface.QueryPen(1), 240.0f);
  EXPECT_TRUE(Lit(surface).empty());

  // The picture, pen, colour and macro state are moved off their initial values first, or the
  // checks after ClearScreen would prove nothing.
  surface.FillBox({0, 0}, {639, 479}, 3);
  surface.Macro().scale = 6;
  surface.Macro().turned = true;
  surface.Macro().blank = true;
  surface.ClearScreen();
  EXPECT_TRUE(Lit(surface).empty());
  EXPECT_EQ(surface.PenPosition(), (Pen{320, 240, 128, 128}));
  EXPECT_EQ(surface.CurrentColour(), 15);
  EXPECT_EQ(surface.LineStyle(), 0xFFFF);
  EXPECT_EQ(surface.Macro().scale, 0);
  EXPECT_FALSE(surface.Macro().turned);
  EXPECT_FALSE(surface.Macro().blank);

  surface.DrawLine({1, 1}, {9, 9}, 4);
  surface.EnterGraphicsMode();
  EXPECT_TRUE(Lit(surface).empty());
  EXPECT_EQ(surface.PenPosition(), (Pen{320, 240, 128, 128}));
  EXPECT_EQ(surface.CurrentColour(), 15);
}

TEST_F(SurfaceTest, QueryPenSelectors) {
  surface.SetPen(Pen{12, 34, 200, 3});
  // Selectors 0 and 2 give x, 1 and 3 give y; the fraction bytes 200 and 3 do not show in the
  // answers.
  EXPECT_EQ(surface.QueryPen(0), 12.0f);
  EXPECT_EQ(surface.QueryPen(1), 34.0f);
  EXPECT_EQ(surface.QueryPen(2), 12.0f);
  EXPECT_EQ(surface.QueryPen(3), 34.0f);
  EXPECT_EQ(FaultOf([&] { surface.QueryPen(-1); }), kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([&] { surface.QueryPen(4); }), kIllegalFunctionCall);
}

TEST(DrawingSurfaceMode, EverythingFailsOutsideGraphicsMode) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"DrawLine",
       [&] {
         surface.DrawLine({0, 0}, {5, 5});
       }},
      {"DrawBox",
       [&] {
         surface.DrawBox({0, 0}, {5, 5});
       }},
      {"FillBox",
       [&] {
         surface.FillBox({0, 0}, {5, 5});
       }},
      {"DrawCircle",
       [&] {
         surface.DrawCircle({5, 5}, 2.0f);
       }},
      {"FloodPaint",
       [&] {
         surface.FloodPaint({5, 5}, 2);
       }},
      {"QueryPen", [&] { surface.QueryPen(0); }},
      {"ClearScreen", [&] { surface.ClearScreen(); }},
      {"Stroke",
       [&] {
         surface.Stroke({0, 0}, {5, 5});
       }},
      {"PaintAt",
       [&] {
         surface.PaintAt({5, 5}, 2, 2);
       }},
  };
  // Round 0 runs before the mode was ever entered, round 1 after it was entered and left. Both
  // must refuse alike.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, operation] : operations) {
      EXPECT_EQ(FaultOf(operation), kIllegalFunctionCall) << name << " round " << round;
    }
    surface.EnterGraphicsMode();
    surface.LeaveGraphicsMode();
  }
  EXPECT_EQ(std::count(surface.Pixels().begin(), surface.Pixels().end(), 0), kScreenPixels);
  EXPECT_EQ(surface.PenPosition(), (Pen{320, 240, 128, 128}));
}

TEST_F(SurfaceTest, EveryPointTakingPrimitiveLeavesThePenAtItsLastPoint) {
  const std::vector<std::pair<std::function<void()>, Point>> operations = {
      {[&] {
         surface.DrawLine({3, 4}, {50, 60});
       },
       {50, 60}},
      {[&] {
         surface.DrawLine({-30, 4}, {-50, 60});
       },
       {-50, 60}},
      {[&] {
         // The pen keeps the point as given: (-50,900) is not pulled back to the screen edge.
         surface.DrawBox({3, 4}, {-50, 900});
       },
       {-50, 900}},
      {[&] {
         surface.FillBox({3, 4}, {50, 60});
       },
       {50, 60}},
      {[&] {
         surface.DrawCircle({-700, 8}, 3.0f);
       },
       {-700, 8}},
      {[&] {
         surface.FloodPaint({30, 30}, 5);
       },
       {30, 30}},
  };
  for (const auto& [operation, pen] : operations) {
    SmudgePen();
    operation();
    EXPECT_EQ(surface.PenPosition(), (Pen{pen.x, pen.y, 128, 128}));
  }
}

// --- console rows and pacing ---

TEST_F(SurfaceTest, CellRowWritesEightPixelsLeftmostBitFirst) {
  surface.WriteCellRow(16, 32, 0b1010'0001, 14, 1);
  // 1010 0001 from the top bit: a 1 takes the first colour given, 14, and a 0 the second, 1.
  const std::vector<uint8_t> expected = {14, 1, 14, 1, 1, 1, 1, 14};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(surface.At(16 + i, 32), expected[i]) << i;
  EXPECT_EQ(surface.At(15, 32), 0);
  EXPECT_EQ(surface.At(24, 32), 0);
  EXPECT_EQ(surface.PenPosition(), (Pen{320, 240, 128, 128}));
}

TEST_F(SurfaceTest, CellRowsOfEveryPatternAndCellsCutByTheEdges) {
  for (int bits = 0; bits < 256; ++bits) {
    surface.WriteCellRow(100, 50, static_cast<uint8_t>(bits), 12, 3);
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(surface.At(100 + i, 50), (bits & (0x80 >> i)) != 0 ? 12 : 3) << bits << " " << i;
  }
  // Cells half off the surface keep the part on it; each row on the surface is charged whole.
  std::array<uint8_t, 16> rows{};
  rows.fill(0b1100'0011);
  const Nanos before = clock.Now();
  // A cell is 8 pixels by 16 rows. At (636,472) its first four columns and first eight rows are on
  // the screen; at (-4,-8) it is the last four columns and last eight rows. So 1100 0011 shows as
  // 1100 on the right and 0011 on the left.
  surface.WriteCell(636, 472, rows, 9, 0);
  surface.WriteCell(-4, -8, rows, 10, 0);
  // Eight rows per cell lie on the screen, charged 8 pixels each though half of those are cut off:
  // 128 in all.
  EXPECT_EQ(clock.Now() - before, (8 + 8) * 8 * kCosts.pixel);
  const std::vector<uint8_t> right = {9, 9, 0, 0};
  for (int y = 472; y < 480; ++y)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(surface.At(636 + i, y), right[i]) << y << " " << i;
  const std::vector<uint8_t> left = {0, 0, 10, 10};
  for (int y = 0; y < 8; ++y)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(surface.At(i, y), left[i]) << y << " " << i;
  EXPECT_EQ(surface.At(635, 472), 0);
  EXPECT_EQ(surface.At(4, 8), 0);
}

// A host that samples the picture. It keeps a span over the surface's own pixels, not a copy, so
// later calls to Sync see the paint as it stands; the surface has to outlive those calls.
class PictureHost : public Host {
 public:
  void Attach(std::span<const uint8_t> pixels, KeyboardHandler&) override { pixels_ = pixels; }
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  // The returned time says when the next call is due, here 10 000 000 after now. Before Attach the
  // span is empty and no sample is taken.
  Nanos Sync(Nanos now) override {
    if (!pixels_.empty()) {
      painted.push_back(std::count(pixels_.begin(), pixels_.end(), uint8_t{1}));
    }
    return now + 10'000'000;
  }
  void PlayTone(const Tone&) override {}
  void Silence(Nanos) override {}

  std::span<const uint8_t> pixels_;
  std::vector<long> painted;
};

TEST(DrawingSurfacePacing, AViewerSeesALongPaintFillingUp) {
  PictureHost host;
  VirtualClock clock(&host);
  DrawingSurface surface(clock);
  struct NoKeys : KeyboardHandler {
    void HandleKeyPress(const KeyPress&) override {}
  } keys;
  host.Attach(surface.Pixels(), keys);
  surface.EnterGraphicsMode();
  surface.FloodPaint({0, 0}, 1);
  // Samples of 0 come from before the paint has begun and full ones from its end; those between
  // prove that pixels are written as time passes, not in one go.
  const auto partial = std::count_if(host.painted.begin(), host.painted.end(),
                                     [](long n) { return n > 0 && n < kScreenPixels; });
  EXPECT_GT(partial, 10);
  // One charge for each pixel, with nothing added by entering the mode or by the host's calls.
  EXPECT_EQ(clock.Now(), kScreenPixels * kCosts.pixel);
}

// Sees the box of the picture at every charge that moves the clock.
class BoxWatchingHost : public PictureHost {
 public:
  // Replaces the counting of the base class. Returning now + 1 asks for a call at the very next
  // charge, so that a digest is taken after each run; with watching off, drawing the picture
  // leaves no entries.
  Nanos Sync(Nanos now) override {
    if (watching) seen.push_back(BoxDigest(pixels_, area));
    return now + 1;
  }
  std::array<int, 4> area{};
  bool watching = false;
  std::vector<uint64_t> seen;
};

TEST(FloodPaintOrder, RowsArePaintedInTheOrderOfARowAtATimeQueue) {
  // Random pictures of border, paint and other colours in boxes of several widths, some at the
  // screen's edges, seeded at random: the picture after every run is the reference's. Painted
  // in colour 2 within borders of 1, and in the border's own colour, which takes a path of its
  // own (every open pixel is then unpainted).
  for (const uint8_t paint : {uint8_t{2}, uint8_t{1}}) {
    SCOPED_TRACE(::testing::Message() << "paint " << int{paint} << " within 1");
    // Reset for each paint colour, so both go over the same pictures and seeds.
    uint32_t random = 12345;
    auto next = [&](uint32_t n) {
      random = random * 1664525u + 1013904223u;
      return (random >> 8) % n;
    };
    struct Box {
      int left, top, right, bottom;
    };
    const Box boxes[] = {{100, 100, 187, 156}, {0, 0, 60, 30},      {600, 440, 639, 479},
                         {10, 200, 200, 230},  {300, 10, 317, 120}, {0, 300, 639, 312}};
    for (const Box& box : boxes) {
      for (int picture = 0; picture < 5; ++picture) {
        SCOPED_TRACE(::testing::Message()
                     << "box at " << box.left << "," << box.top << " picture " << picture);
        BoxWatchingHost host;
        host.area = {box.left, box.top, box.right, box.bottom};
        VirtualClock clock(&host);
        DrawingSurface surface(clock);
        struct NoKeys : KeyboardHandler {
          void HandleKeyPress(const KeyPress&) override {}
        } keys;
        host.Attach(surface.Pixels(), keys);
        surface.EnterGraphicsMode();
        // Sparse borders in the early pictures (long walks), dense ones later (many entries).
        const uint32_t borderOneIn = picture < 3 ? 40 + 20 * picture : 4 + picture;
        for (int y = box.top; y <= box.bottom; ++y)
          for (int x = box.left; x <= box.right; ++x) {
            // The outline is solid border, so the paint cannot leave the box that the digests
            // cover.
            const bool edge = x == box.left || x == box.right || y == box.top || y == box.bottom;
            const int16_t colour = edge || next(borderOneIn) == 0 ? 1 : next(3) == 0 ? 2 : 0;
            surface.FillBox(Point{static_cast<int16_t>(x), static_cast<int16_t>(y)},
                            Point{static_cast<int16_t>(x), static_cast<int16_t>(y)}, colour);
          }
        const std::vector<uint8_t> before(surface.Pixels().begin(), surface.Pixels().end());
        // Strictly inside the outline: for left 300 and right 317, next(16) gives 0 to 15 and
        // seedX 301 to 316. The seed may still hit a border pixel, and then both lists of runs
        // have to be empty.
        const int seedX = box.left + 1 + static_cast<int>(next(box.right - box.left - 1));
        const int seedY = box.top + 1 + static_cast<int>(next(box.bottom - box.top - 1));
        ReferencePaint reference(before);
        const auto expected =
            reference.Paint(seedX, seedY, paint, 1, box.left, box.top, box.right, box.bottom);
        // Switched on after the drawing, whose charges would otherwise add digests before the
        // paint's own.
        host.watching = true;
        surface.FloodPaint(Point{static_cast<int16_t>(seedX), static_cast<int16_t>(seedY)}, paint,
                           1);
        ASSERT_EQ(host.seen.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
          ASSERT_EQ(host.seen[i], expected[i]) << "run " << i;
      }
    }
  }
}

TEST(FloodPaintOfSmallRegions, PaintsAndChargesAsTheRowAtATimeQueue) {
  // With no sync point near, a small region is worked out before it is painted, and a paint
  // that reads like an earlier one repeats what that one wrote: the picture and the time are
  // still the reference's. Regions that fit the paint's window and ones that reach past it
  // across or down, at the screen's edges and corners, each painted four times on the same
  // surface: on its picture, on that picture again (which reads as the first did), with one
  // pixel of it changed and with a row of it in the paint colour.
  struct Box {
    int left, top, right, bottom;
  };
  const Box boxes[] = {{300, 200, 325, 212},  // a marker's size
                       {290, 180, 345, 238},  // about the window
                       {280, 200, 370, 215},  // wider than the window
                       {300, 150, 320, 260},  // taller than it
                       {0, 0, 40, 30},
                       {610, 455, 639, 479},
                       {0, 300, 30, 340},
                       {600, 0, 639, 70},
                       {560, 100, 639, 130},  // against the right edge, past
                                              // the window on the left
                       {10, 440, 90, 479}};
  for (const uint8_t paint : {uint8_t{2}, uint8_t{1}}) {
    uint32_t random = 2024;
    auto next = [&](uint32_t n) {
      random = random * 1664525u + 1013904223u;
      return (random >> 8) % n;
    };
    for (const Box& box : boxes) {
      for (int picture = 0; picture < 6; ++picture) {
        SCOPED_TRACE(::testing::Message() << "paint " << int{paint} << ", box at " << box.left
                                          << "," << box.top << ", picture " << picture);
        VirtualClock clock;
        DrawingSurface surface(clock);
        surface.EnterGraphicsMode();
        const uint32_t borderOneIn = picture < 3 ? 30 + 20 * picture : 3 + picture;
        auto put = [&](int x, int y, int16_t colour) { surface.FillBox(P(x, y), P(x, y), colour); };
        for (int y = box.top; y <= box.bottom; ++y)
          for (int x = box.left; x <= box.right; ++x) {
            const bool edge = x == box.left || x == box.right || y == box.top || y == box.bottom;
            put(x, y, edge || next(borderOneIn) == 0 ? 1 : next(3) == 0 ? 2 : 0);
          }
        const int seedX = box.left + 1 + static_cast<int>(next(box.right - box.left - 1));
        const int seedY = box.top + 1 + static_cast<int>(next(box.bottom - box.top - 1));
        // Unlike the seed, the changed pixel may lie on the outline, so in round 2 the region can
        // open onto the rest of the screen.
        const int changeX = box.left + static_cast<int>(next(box.right - box.left + 1));
        const int changeY = box.top + static_cast<int>(next(box.bottom - box.top + 1));
        const std::vector<uint8_t> start(surface.Pixels().begin(), surface.Pixels().end());
        for (int round = 0; round < 4; ++round) {
          SCOPED_TRACE(::testing::Message() << "round " << round);
          if (round > 0) {
            // Back to the picture, pixel by pixel: the third time with one pixel turned border
            // or open, the fourth with the open pixels of a row in the paint colour.
            for (int y = box.top; y <= box.bottom; ++y)
              for (int x = box.left; x <= box.right; ++x)
                put(x, y, start[static_cast<size_t>(y) * kScreenWidth + x]);
            if (round == 2) put(changeX, changeY, surface.At(changeX, changeY) == 1 ? 0 : 1);
            // When paint is 1 this turns the row into border, which can wall off part of the box
            // or cover the seed.
            if (round == 3)
              for (int x = box.left + 1; x < box.right; ++x)
                if (surface.At(x, changeY) != 1) put(x, changeY, paint);
          }
          std::vector<uint8_t> before(surface.Pixels().begin(), surface.Pixels().end());
          ReferencePaint reference(before);
          reference.Paint(seedX, seedY, paint, 1, box.left, box.top, box.right, box.bottom);
          // Read after the picture is restored, since those FillBox calls are charged too.
          const Nanos time = clock.Now();
          surface.FloodPaint(P(seedX, seedY), paint, 1);
          ASSERT_TRUE(std::equal(surface.Pixels().begin(), surface.Pixels().end(),
                                 reference.Picture().begin()));
          EXPECT_EQ(clock.Now() - time, reference.Written() * kCosts.pixel);
        }
      }
    }
  }
}

// Sees, at its one sync point, how many of the pixels a paint changes have their new colour.
class OneSyncHost : public PictureHost {
 public:
  // Until `at` is set, at every charge (the picture being drawn).
  Nanos Sync(Nanos now) override {
    // Asking for a call at the next charge keeps the clock coming back, so that it learns of the
    // sync time once that is set. The far-off time returned after the sample ends the calls.
    if (at == 0) return now + 1;
    if (now >= at && seen < 0) {
      seen = 0;
      // A pixel counts if the paint changes it and it already has its new colour; ones that were
      // in the paint colour before are left out.
      for (size_t i = 0; i < before.size(); ++i)
        seen += before[i] != after[i] && pixels_[i] == after[i];
    }
    return now >= at ? std::numeric_limits<Nanos>::max() : at;
  }
  Nanos at = 0;
  std::vector<uint8_t> before, after;
  long seen = -1;
};

TEST(FloodPaintOfBoxes, AWalkUpAndDownIsPaintedAsTheQueuePaintsIt) {
  // Regions whose seed row's span walks up and down to where it stops, painted at once when no
  // sync point falls within them, and ones that look so at first: the picture and the time are
  // the reference's. With a sync point halfway through, a viewer sees the paint half done.
  struct Case {
    const char* name;
    int left, top, right, bottom;  // the region inside its outline of 1s
    bool outline;                  // else no border at all: the whole screen
    int paintedRow;                // a row of the region already in the paint colour, or -1
    int obstacleX, obstacleY;      // a border pixel inside, or -1
    int pocketRow;                 // a row reaching past the region's side, or -1
    bool pocketLeft;               // on the left side, else the right
  };
  const Case cases[] = {
      {"a ring cell", 101, 101, 186, 155, true, -1, -1, -1, -1, false},
      {"a narrow box", 300, 100, 310, 300, true, -1, -1, -1, -1, false},
      {"inside the screen's edge", 1, 1, 638, 478, true, -1, -1, -1, -1, false},
      {"the whole screen", 0, 0, 639, 479, false, -1, -1, -1, -1, false},
      {"up to the top edge", 40, 0, 200, 60, true, -1, -1, -1, -1, false},
      {"down to the bottom edge", 400, 300, 639, 479, true, -1, -1, -1, -1, false},
      {"a row already painted", 101, 101, 186, 155, true, 110, -1, -1, -1, false},
      {"a row already painted, narrow", 300, 100, 310, 300, true, 250, -1, -1, -1, false},
      {"a border pixel inside", 101, 101, 186, 155, true, -1, 150, 120, -1, false},
      {"a border pixel at the far end", 101, 101, 186, 155, true, -1, 186, 155, -1, false},
      {"a row reaching past the right side", 101, 101, 186, 155, true, -1, -1, -1, 150, false},
      {"a row reaching past the left side", 101, 101, 186, 155, true, -1, -1, -1, 104, true},
      {"a narrow box's row past its right", 300, 100, 310, 300, true, -1, -1, -1, 120, false},
  };
  for (const uint8_t paint : {uint8_t{2}, uint8_t{1}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", paint " << int{paint});
      const int seedX = (c.left + c.right) / 2;
      const int seedY = (c.top + c.bottom) / 2;
      auto draw = [&](DrawingSurface& surface) {
        surface.EnterGraphicsMode();
        // The outline lies one pixel outside the region. Where the region touches the screen edge,
        // that side is clipped away and the edge itself is the limit.
        if (c.outline) surface.DrawBox(P(c.left - 1, c.top - 1), P(c.right + 1, c.bottom + 1), 1);
        // Skipped for paint 1, where the row would be border and cut the region in two.
        if (c.paintedRow >= 0 && paint != 1)
          surface.FillBox(P(c.left, c.paintedRow), P(c.right, c.paintedRow), paint);
        if (c.obstacleX >= 0)
          surface.FillBox(P(c.obstacleX, c.obstacleY), P(c.obstacleX, c.obstacleY), 1);
        if (c.pocketRow >= 0) {
          // A pocket one row high beside the region, open to it through its outline.
          const int side = c.pocketLeft ? c.left - 1 : c.right + 1;
          // For the right side at 187, far is 193: the box runs from 187 to 193 over three rows,
          // then its middle row is opened from 187 to 192, which also breaks the region's outline
          // at 187.
          const int far = c.pocketLeft ? side - 6 : side + 6;
          surface.DrawBox(P(side, c.pocketRow - 1), P(far, c.pocketRow + 1), 1);
          surface.FillBox(P(side, c.pocketRow), P(c.pocketLeft ? far + 1 : far - 1, c.pocketRow),
                          0);
        }
      };
      for (const bool syncHalfway : {false, true}) {
        SCOPED_TRACE(syncHalfway ? "a sync point halfway" : "no sync point near");
        OneSyncHost host;
        VirtualClock clock(syncHalfway ? static_cast<Host*>(&host) : nullptr);
        DrawingSurface surface(clock);
        struct NoKeys : KeyboardHandler {
          void HandleKeyPress(const KeyPress&) override {}
        } keys;
        host.Attach(surface.Pixels(), keys);
        draw(surface);
        ReferencePaint reference({surface.Pixels().begin(), surface.Pixels().end()});
        reference.Paint(seedX, seedY, paint, 1, 0, 0, kScreenWidth - 1, kScreenHeight - 1);
        const Nanos time = clock.Now();
        // Half of the paint's total time. For the ring cell, 86 * 55 = 4730 pixels, that is after
        // 2365 pixel charges. It has to be set before FloodPaint, together with the before and
        // after pictures that Sync compares.
        host.at = time + reference.Written() * kCosts.pixel / 2;
        host.before.assign(surface.Pixels().begin(), surface.Pixels().end());
        host.after = reference.Picture();
        surface.FloodPaint(P(seedX, seedY), paint, 1);
        ASSERT_TRUE(std::equal(surface.Pixels().begin(), surface.Pixels().end(),
                               reference.Picture().begin()));
        EXPECT_EQ(clock.Now() - time, reference.Written() * kCosts.pixel);
        if (syncHalfway) {
          // Counts the pixels whose colour differs, as Sync does, so pixels already in the paint
          // colour do not blur the upper bound.
          long changes = 0;
          for (size_t i = 0; i < host.before.size(); ++i)
            changes += host.before[i] != host.after[i];
          // Part of the paint is on the screen at the sync, not all of it and not none.
          EXPECT_GT(host.seen, 0);
          EXPECT_LT(host.seen, changes);
        }
      }
    }
  }
}

}  // namespace
}  // namespace karvellon
