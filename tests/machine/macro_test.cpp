/*
 * Runs short strings of drawing commands through a macro interpreter and checks what they leave
 * behind: pen position with its fraction bytes, lit pixels, current colour, counters and fault
 * messages. The fixture wires a clock to a drawing surface and the surface to the interpreter, and
 * enters graphics mode before the first run. Scale, turn, colour and pen carry over from one run
 * to the next, so many tests set them in one run and observe them in a later one. Later tests
 * cover calls between strings through three-byte references, then watchers, step limits, nesting
 * and rejected texts.
 */
#include "machine/macro.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "machine/fault.hpp"
#include "title/state.hpp"

namespace karvellon {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// A horizontal, vertical or 45-degree stroke, both ends included: the same pixels for any rule.
void AddStroke(Pixels& pixels, int x1, int y1, int x2, int y2) {
  // The longer axis gives the step count, which suits the three permitted directions since both
  // axes advance together on a diagonal. Equal end points give 0 steps and still one pixel, which
  // is how a move of length zero is expected to look.
  const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  const int sx = (x2 > x1) - (x2 < x1);
  const int sy = (y2 > y1) - (y2 < y1);
  for (int i = 0; i <= steps; ++i) pixels.emplace(x1 + i * sx, y1 + i * sy);
}

struct Stroke {
  int x1, y1, x2, y2;
};

// The result is a set, so corners and retraced stretches shared by several strokes count once.
// That lets an expected picture list overlapping strokes freely.
Pixels Strokes(std::initializer_list<Stroke> strokes) {
  Pixels pixels;
  for (const Stroke& s : strokes) AddStroke(pixels, s.x1, s.y1, s.x2, s.y2);
  return pixels;
}

// GoogleTest builds a new fixture for each test and each parameter, so scale, turn and handles
// cannot leak from one case into the next.
class MacroTest : public ::testing::Test {
 protected:
  // Without graphics mode a run faults, even an empty one, as MacroBeforeGraphics shows. Entering
  // it also leaves the pen at 320,240 and the colour at 15, the start the expected values count
  // from. Some tests call it again between cases to get back there.
  void SetUp() override { surface.EnterGraphicsMode(); }

  void Run(std::string_view text) { macro.RunMacro(text); }

  // Runs and returns the fault's message, or "" when the run ended normally.
  std::string Failure(std::string_view text) {
    // Only a Fault is turned into a message. An exception of an unrelated type, such as one thrown
    // by a watcher, passes through to the caller.
    try {
      macro.RunMacro(text);
    } catch (const Fault& fault) {
      return fault.message;
    }
    return "";
  }

  // With the default of -1 a pixel counts when it is not 0. A colour of 0 or more asks for that
  // exact value, so Lit(0) would return the background rather than nothing.
  Pixels Lit(int colour = -1) const {
    Pixels found;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (colour < 0 ? surface.At(x, y) != 0 : surface.At(x, y) == colour) found.emplace(x, y);
    return found;
  }

  // Fractions are in 1/256 pixel, so the default 128 is the middle of a pixel. Moves without a
  // turn and absolute moves are expected to leave both bytes at that value.
  Pen PenAt(int x, int y, int fx = 128, int fy = 128) const {
    return Pen{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(fx),
               static_cast<uint8_t>(fy)};
  }

  // Members are constructed in declaration order, and each of the next two takes the one before it
  // by reference or as its argument, so the order of these three must stay.
  VirtualClock clock;
  DrawingSurface surface{clock};
  MacroLanguage macro{surface};
};

// Each case: runs before (each its own run), then the strings under test as one run each; the
// pen afterwards and every lit pixel, all in the current colour 15 unless stated.
struct MoveCase {
  const char* name;
  // Splitting a case into several strings matters: scale and turn last into the next run, while a
  // pending B or N is dropped at the end of its run.
  std::vector<std::string> runs;
  int penX, penY;
  Pixels lit;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class MacroMoves : public MacroTest, public ::testing::WithParamInterface<MoveCase> {};

// The last two checks work as a pair: Lit() finds pixels of all colours but 0 and Lit(15) only the
// current colour, so a stray pixel in another colour fails the first.
TEST_P(MacroMoves, LeavePenAndPixels) {
  const MoveCase& c = GetParam();
  for (const std::string& run : c.runs) Run(run);
  EXPECT_EQ(surface.PenPosition(), PenAt(c.penX, c.penY));
  EXPECT_EQ(Lit(), c.lit);
  EXPECT_EQ(Lit(15), c.lit);
}

// Distances are multiplied by the scale, divided by 4 and cut toward zero for each move on its
// own. S2 with R5 gives 2.5, so 2 pixels and x 322; R-5 gives 318, not 317. Under S6, R3R1 gives 4
// + 1 = 5, not 6. A letter with no number moves 1, but "U;" counts as 0 and sets just the pen's
// pixel. Repeated signs multiply out: U--3 goes up 3. A257 acts as A1 because only the low byte is
// used.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroMoves,
    ::testing::Values(
        MoveCase{"RightFromReset", {"R10"}, 330, 240, Strokes({{320, 240, 330, 240}})},
        MoveCase{"BlankAbsoluteThenNoMove",
                 {"BM200,260", "NU50"},
                 200,
                 260,
                 Strokes({{200, 210, 200, 260}})},
        MoveCase{"BlankAbsoluteOnly", {"BM200,260"}, 200, 260, {}},
        MoveCase{"EightDirections",
                 {"BM100,100U2R2D2L2E2F2G2H2"},
                 100,
                 100,
                 Strokes({{100, 100, 100, 98},
                          {100, 98, 102, 98},
                          {102, 98, 102, 100},
                          {102, 100, 100, 100},
                          {100, 100, 102, 98},
                          {102, 98, 104, 100},
                          {104, 100, 102, 102},
                          {102, 102, 100, 100}})},
        MoveCase{"ScaleTwoFiveUnits", {"S2", "R5"}, 322, 240, Strokes({{320, 240, 322, 240}})},
        MoveCase{
            "ScaleTwoOneUnitSetsPenPixel", {"S2", "R1"}, 320, 240, Strokes({{320, 240, 320, 240}})},
        MoveCase{"ScaleTwoMinusFive", {"S2", "R-5"}, 318, 240, Strokes({{318, 240, 320, 240}})},
        MoveCase{"ScaleSixFiveUnits", {"S6", "U5"}, 320, 233, Strokes({{320, 233, 320, 240}})},
        MoveCase{"ScaleSixThreeAndOne", {"S6", "R3R1"}, 325, 240, Strokes({{320, 240, 325, 240}})},
        MoveCase{"ScaleFour", {"S4", "R5"}, 325, 240, Strokes({{320, 240, 325, 240}})},
        MoveCase{"ScaleUnset", {"R5"}, 325, 240, Strokes({{320, 240, 325, 240}})},
        MoveCase{"Scale255", {"S255R4"}, 575, 240, Strokes({{320, 240, 575, 240}})},
        MoveCase{"UpAtEnd", {"U"}, 320, 239, Strokes({{320, 239, 320, 240}})},
        MoveCase{"UpBeforeLetter",
                 {"UR"},
                 321,
                 239,
                 Strokes({{320, 240, 320, 239}, {320, 239, 321, 239}})},
        MoveCase{"UpBeforeSemicolon", {"U;"}, 320, 240, Strokes({{320, 240, 320, 240}})},
        MoveCase{"UpMinusThree", {"U-3"}, 320, 243, Strokes({{320, 240, 320, 243}})},
        MoveCase{"SignsRepeat", {"U--3U+-2"}, 320, 239, Strokes({{320, 237, 320, 240}})},
        MoveCase{"SemicolonEndsNumber", {"R5;R5"}, 330, 240, Strokes({{320, 240, 330, 240}})},
        MoveCase{"LowerCaseBlankedNumbers", {"bm 180, 278"}, 180, 278, {}},
        MoveCase{"UpperCaseSame", {"BM180,278"}, 180, 278, {}},
        MoveCase{"BlankPrefixThenDraw", {"BR5R5"}, 330, 240, Strokes({{325, 240, 330, 240}})},
        MoveCase{"NoMovePrefix",
                 {"NR5U2"},
                 320,
                 238,
                 Strokes({{320, 240, 325, 240}, {320, 238, 320, 240}})},
        MoveCase{"BothPrefixes", {"BNR5R1"}, 321, 240, Strokes({{320, 240, 321, 240}})},
        MoveCase{
            "TrailingPrefixGoneNextRun", {"B", "R5"}, 325, 240, Strokes({{320, 240, 325, 240}})},
        MoveCase{
            "TrailingNoMoveGoneNextRun", {"N", "R5"}, 325, 240, Strokes({{320, 240, 325, 240}})},
        MoveCase{"PrefixSurvivesColour", {"BC15R5R1"}, 326, 240, Strokes({{325, 240, 326, 240}})},
        MoveCase{"TurnZero", {"TA+ 0", "R7"}, 327, 240, Strokes({{320, 240, 327, 240}})},
        MoveCase{"TurnNinety", {"TA90", "R10"}, 320, 230, Strokes({{320, 230, 320, 240}})},
        MoveCase{"TurnMinusNinety", {"TA-90", "R10"}, 320, 250, Strokes({{320, 240, 320, 250}})},
        MoveCase{"TurnOneEighty", {"TA180", "R10"}, 310, 240, Strokes({{310, 240, 320, 240}})},
        MoveCase{"QuarterTurnA1", {"A1R10"}, 320, 230, Strokes({{320, 230, 320, 240}})},
        MoveCase{"QuarterTurnA3", {"A3U10"}, 330, 240, Strokes({{320, 240, 330, 240}})},
        MoveCase{"QuarterTurnLowByte", {"A257R10"}, 320, 230, Strokes({{320, 230, 320, 240}})},
        MoveCase{"TurnNinetyScaled", {"TA90S2", "U10"}, 315, 240, Strokes({{315, 240, 320, 240}})},
        MoveCase{"AbsoluteNotScaledOrTurned",
                 {"S2TA90", "BM100,100R10"},
                 100,
                 95,
                 Strokes({{100, 95, 100, 100}})},
        MoveCase{"OffSurfaceClippedPenFollows",
                 {"BM630,10R20"},
                 650,
                 10,
                 Strokes({{630, 10, 639, 10}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Blanks stand anywhere but inside a reference: between letter, digits, sign and commas.
TEST_F(MacroTest, BlanksAreSkippedEverywhere) {
  // A blank between digits does not end the number: this reads as R10, not as R1 followed by a
  // stray 0.
  Run(" r 1 0 ");
  EXPECT_EQ(surface.PenPosition(), PenAt(330, 240));
  // The blanks between sign and digits do not hide the sign, so the move is still taken as
  // relative.
  Run(" m + 5 , - 5 ");
  EXPECT_EQ(surface.PenPosition(), PenAt(335, 235));
  Run("   ");
  EXPECT_EQ(surface.PenPosition(), PenAt(335, 235));
}

TEST_F(MacroTest, RelativeMoveScalesEachComponentTruncating) {
  struct Case {
    const char* scale;
    const char* move;
    int x, y;
  };
  for (const Case& c : {Case{"S4", "M+8,-20", 108, 80}, Case{"S2", "M+8,-20", 104, 90},
                        Case{"S2", "M+5,+20", 102, 110}, Case{"S2", "M-5,-1", 98, 100},
                        Case{"S6", "M+5,3", 107, 104}}) {
    SCOPED_TRACE(std::string(c.scale) + c.move);
    surface.EnterGraphicsMode();
    Run(c.scale);
    // Absolute targets are not scaled, so the start is 100,100 under each of the scales, even
    // though the scale was set first.
    Run("BM100,100");
    Run(c.move);
    EXPECT_EQ(surface.PenPosition(), PenAt(c.x, c.y));
    EXPECT_EQ(surface.At(100, 100), 15);
    EXPECT_EQ(surface.At(c.x, c.y), 15);
  }
}

TEST_F(MacroTest, TurnCarriesFractionBytes) {
  // cos 45 and sin 45 as 181/256: x' 181, y' -181, each added to 128 with its carry.
  Run("TA45R1");
  // Worked out from the bytes: 128 + 181 = 309, which is one whole pixel and 53, so x is 321. 128
  // - 181 = -53 borrows a pixel and leaves 203, so y is 239.
  EXPECT_EQ(surface.PenPosition(), PenAt(321, 239, 53, 203));
  // Back by the same move lands on the start to 1/256 pixel.
  Run("L1");
  EXPECT_EQ(surface.PenPosition(), PenAt(320, 240, 128, 128));
  // The no-move prefix keeps pen and fraction bytes exactly.
  Run("NR1");
  EXPECT_EQ(surface.PenPosition(), PenAt(320, 240, 128, 128));
  Run("R1");
  // With N an absolute move must also put the pen back where it was, fraction bytes included.
  // Starting from the uneven 53 and 203 shows that they are restored and not just reset to 128.
  Run("NM10,10");
  EXPECT_EQ(surface.PenPosition(), PenAt(321, 239, 53, 203));
  // An absolute move that does move the pen sets both fraction bytes back to 128, dropping what
  // the turned move had left there.
  Run("BM10,10");
  EXPECT_EQ(surface.PenPosition(), PenAt(10, 10));
}

TEST_F(MacroTest, TurnFactorsAreSinglePrecision) {
  Run("TA90");
  // Held by reference so that the checks after the later runs see the new factors without asking
  // the surface again.
  const MacroState& m = surface.Macro();
  EXPECT_TRUE(m.turned);
  EXPECT_FLOAT_EQ(m.sine, 1.0f);
  EXPECT_FLOAT_EQ(m.minusSine, -1.0f);
  // The cosine at 90 degrees is allowed a tiny rounding remainder, so it is checked against a
  // bound rather than for exact zero.
  EXPECT_LT(std::abs(m.cosine), 0.00000004f);
  Run("TA+ 0");
  EXPECT_EQ(m.cosine, 1.0f);
  EXPECT_EQ(m.sine, 0.0f);
  // The negated sine of a zero turn is minus zero. An equality check cannot tell that from plain
  // zero, hence the look at the sign bit.
  EXPECT_TRUE(std::signbit(m.minusSine));
  // A full turn is the far end of the accepted range; TA-361 is among the rejected texts.
  Run("TA-360");
  EXPECT_EQ(m.cosine, 1.0f);
  // A turn of 0 draws like no turn at all: same pixels, fraction bytes untouched.
  Run("R7");
  EXPECT_EQ(surface.PenPosition(), PenAt(327, 240));
  EXPECT_EQ(Lit(), Strokes({{320, 240, 327, 240}}));
}

// The expected colours match the low byte of the number, capped at 15: 20 becomes 15, 256 has low
// byte 0, and -1 has low byte 255, so 15. A semicolon in place of digits counts as 0.
TEST_F(MacroTest, ColourPersistsAndFollowsTheColourRule) {
  struct Case {
    const char* run;
    int colour;
  };
  for (const Case& c : {Case{"C9", 9}, Case{"C 7", 7}, Case{"C20", 15}, Case{"C256", 0},
                        Case{"C;", 0}, Case{"C-1", 15}, Case{"c12", 12}}) {
    SCOPED_TRACE(c.run);
    // Puts the pen back at 320,240, so that the R10 of each case crosses the pixel looked at,
    // 325,240.
    surface.EnterGraphicsMode();
    Run(c.run);
    EXPECT_EQ(surface.CurrentColour(), c.colour);
    Run("R10");
    EXPECT_EQ(surface.At(325, 240), c.colour);
  }
}

TEST_F(MacroTest, PaintFillsInsideItsBorderAndKeepsThePen) {
  // Draws a closed box from 100,100 to 120,120 in colour 1, then steps 5 pixels diagonally inside
  // without drawing, since the fill starts at the pen.
  Run("C1BM100,100R20D20L20U20BF5");
  Run("P5,1");
  // The fill must reach right up to the border but not onto it: 101 to 119 both ways, 19 by 19
  // pixels.
  Pixels inside;
  for (int y = 101; y <= 119; ++y)
    for (int x = 101; x <= 119; ++x) inside.emplace(x, y);
  EXPECT_EQ(Lit(5), inside);
  Pixels outline = Strokes(
      {{100, 100, 120, 100}, {120, 100, 120, 120}, {100, 120, 120, 120}, {100, 100, 100, 120}});
  EXPECT_EQ(Lit(1), outline);
  EXPECT_EQ(surface.PenPosition(), PenAt(105, 105));
  EXPECT_EQ(surface.CurrentColour(), 5);
  Run("R3");  // later strokes draw in the paint colour
  EXPECT_EQ(surface.At(108, 105), 5);
}

TEST_F(MacroTest, PaintOnItsBorderColourPaintsNothing) {
  Run("C8BM50,50R10D10L10U10");
  // A copy is needed here, because the surface's pixels are read again after the paint for
  // comparison.
  const std::vector<uint8_t> before(surface.Pixels().begin(), surface.Pixels().end());
  // Colour 3 is set first so that the change to 8 shows: the paint command sets the current colour
  // even when nothing gets filled.
  Run("C3P8,8");  // the pen is on the outline, colour 8
  EXPECT_TRUE(std::equal(before.begin(), before.end(), surface.Pixels().begin()));
  EXPECT_EQ(surface.CurrentColour(), 8);
  EXPECT_EQ(surface.PenPosition(), PenAt(50, 50));
}

TEST_F(MacroTest, PaintKeepsPrefixesAndSkipsAnOffSurfacePen) {
  // x 700 lies beyond the last column, 639. The fill is skipped without a fault, yet the colour
  // still changes to 4.
  Run("BM700,10P4,4");
  EXPECT_EQ(Lit(), Pixels{});
  EXPECT_EQ(surface.CurrentColour(), 4);
  // Colour 9 appears nowhere on the surface, so no border stops the fill and it takes all the
  // pixels.
  Run("BM10,10BP2,9R5");  // B still set after P: the move draws nothing
  EXPECT_EQ(Lit(2).size(), static_cast<size_t>(kScreenPixels));
  EXPECT_EQ(surface.PenPosition(), PenAt(15, 10));
}

// A reference is three bytes: 3, then the low and high byte of the variable's handle. It stands
// for the variable and not for a copy of its text, so it stays good when the contents change.
TEST_F(MacroTest, CallRunsTheReferencedStringsContents) {
  std::string empty;
  std::string colourMove = "C12R5";
  const std::string emptyRef = macro.Reference(empty);
  const std::string callRef = macro.Reference(colourMove);
  EXPECT_EQ(emptyRef.size(), 3u);
  EXPECT_EQ(emptyRef[0], '\x03');
  EXPECT_EQ(macro.Reference(colourMove), callRef);  // asking twice: the same reference

  Run("X" + emptyRef);
  EXPECT_EQ(Lit(), Pixels{});
  EXPECT_EQ(surface.PenPosition(), PenAt(320, 240));

  // After the called string ends, the caller goes on behind the reference with the called string's
  // colour and pen: 320 + 5 + 2 = 327.
  Run("X" + callRef + "R2");
  EXPECT_EQ(surface.CurrentColour(), 12);
  EXPECT_EQ(surface.PenPosition(), PenAt(327, 240));
  EXPECT_EQ(Lit(12), Strokes({{320, 240, 327, 240}}));

  colourMove = "C3D4";  // what runs is the contents when "X" executes
  Run("x" + callRef);
  EXPECT_EQ(surface.PenPosition(), PenAt(327, 244));
  EXPECT_EQ(surface.At(327, 244), 3);
}

TEST_F(MacroTest, CallKeepsPrefixFlags) {
  std::string move = "R5";
  const std::string ref = macro.Reference(move);
  // The B set before the call is used up by the first move inside it, so R5 leaves no pixels and
  // only the outer R1 draws, from 325 to 326.
  Run("BX" + ref + "R1");
  EXPECT_EQ(Lit(), Strokes({{325, 240, 326, 240}}));
  // The other direction: an N set as the last thing in the called string still applies to the
  // caller's D3, which draws down to y 243 while the pen stays at 240.
  std::string prefix = "N";
  Run("X" + macro.Reference(prefix) + "D3");
  EXPECT_EQ(surface.PenPosition(), PenAt(326, 240));
  EXPECT_EQ(surface.At(326, 243), 15);
}

// The handle bytes are read raw: a blank or a small letter there is part of the handle.
TEST_F(MacroTest, ReferenceBytesAreNeitherSkippedNorFolded) {
  // Handles are given in order from 0, so 0x62 strings make 0x61 the last one. Each string moves
  // the pen to its own index, which makes the pen tell which string ran.
  std::deque<std::string> strings(0x62);
  for (size_t i = 0; i < strings.size(); ++i) strings[i] = "BM" + std::to_string(i) + ",7";
  std::vector<std::string> refs;
  for (const std::string& s : strings) refs.push_back(macro.Reference(s));
  // 0x20 is a blank and 0x61 a small "a". If the letter were folded to 0x41, the string with index
  // 65 would run and the pen would land at x 65 instead of 97.
  for (const int handle : {0x20, 0x61}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(refs[handle][1], static_cast<char>(handle));
    Run("X" + refs[handle]);
    EXPECT_EQ(surface.PenPosition(), PenAt(handle, 7));
  }
}

// The handle belongs to nobody after the release, so calling it faults. Once b takes it over, the
// old reference bytes run b's contents, which is why the pen ends 2 and not 1 to the right.
TEST_F(MacroTest, ReleaseFreesTheHandleForReuse) {
  std::string a = "R1";
  std::string b = "R2";
  const std::string refA = macro.Reference(a);
  macro.Release(a);
  EXPECT_EQ(Failure("X" + refA), kIllegalFunctionCall);
  EXPECT_EQ(macro.Reference(b), refA);
  Run("X" + refA);
  EXPECT_EQ(surface.PenPosition(), PenAt(322, 240));
}

TEST_F(MacroTest, HandlesRunOutAfter65536LiveOnesAndTheLowestFreedIsReusedFirst) {
  // A handle has 16 bits, so 65536 live variables use up the values 0 to 65535. The deque is
  // filled before the references are taken, so the strings keep their addresses.
  std::deque<std::string> strings(65536, "R1");
  for (std::string& s : strings) macro.Reference(s);
  std::string oneMore = "R2";
  // Running text that needs no new handle still works when all of them are taken.
  EXPECT_EQ(Failure("R1"), "");
  try {
    macro.Reference(oneMore);
    ADD_FAILURE() << "no Out of memory";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.message, kOutOfMemory);
  }
  // Released with the higher one first, so reuse in order of release would hand out 700 and fail
  // the next check.
  macro.Release(strings[700]);
  macro.Release(strings[5]);
  // The length is given explicitly because the high byte is 0 and would otherwise end the literal.
  // 700 is 0x02BC, hence the bytes bc and 02 below.
  EXPECT_EQ(macro.Reference(oneMore), std::string("\x03\x05\x00", 3));
  std::string another = "R3";
  EXPECT_EQ(macro.Reference(another), std::string("\x03\xbc\x02", 3));     // 700
  EXPECT_EQ(macro.Reference(strings[9]), std::string("\x03\x09\x00", 3));  // still its own
}

// References asked for and released in a long mixed order, against a plain model: a
// variable keeps its handle while it has one, a new one takes the lowest free handle, and a
// call runs the variable its handle names now.
TEST_F(MacroTest, ReferencesAndReleasesInAnyOrderKeepTheirHandles) {
  // Each string moves to its own index on row 1, so a call shows by the pen's x which variable a
  // handle led to.
  std::deque<std::string> strings;
  for (int i = 0; i < 300; ++i) strings.push_back("BM" + std::to_string(i) + ",1");
  // Keyed by address, because a handle belongs to the string object and not to its text.
  std::map<const std::string*, uint16_t> model;
  // Being ordered, the set has the lowest free handle at its beginning, the one that must be given
  // out next.
  std::set<uint16_t> freed;
  uint16_t next = 0;
  // The fixed seed makes the sequence the same on each run, so a failing round number can be
  // reproduced. Bits from 8 up pick the string and bits from 24 up the action, since the low bits
  // of such a generator repeat after short periods.
  uint32_t random = 12345;
  for (int round = 0; round < 20000; ++round) {
    random = random * 1103515245u + 12345u;
    const size_t index = (random >> 8) % strings.size();
    const std::string& s = strings[index];
    // About one round in three releases, including strings that hold no handle at that moment.
    // Such a release must change nothing, just as the model is left alone.
    if ((random >> 24) % 3 == 0) {
      macro.Release(s);
      if (const auto known = model.find(&s); known != model.end()) {
        freed.insert(known->second);
        model.erase(known);
      }
      continue;
    }
    uint16_t handle;
    if (const auto known = model.find(&s); known != model.end()) {
      handle = known->second;
    } else if (!freed.empty()) {
      handle = *freed.begin();
      freed.erase(freed.begin());
      model.emplace(&s, handle);
    } else {
      handle = next++;
      model.emplace(&s, handle);
    }
    const std::string reference = macro.Reference(s);
    // An assertion that ends the test, because after one mismatch the model and the interpreter
    // are out of step and later rounds would only repeat the failure.
    ASSERT_EQ(reference, std::string({'\x03', static_cast<char>(handle & 0xFF),
                                      static_cast<char>(handle >> 8)}))
        << "round " << round;
    if (round % 97 == 0) {
      Run("X" + reference);
      EXPECT_EQ(surface.PenPosition(), PenAt(static_cast<int>(index), 1));
    }
  }
}

TEST_F(MacroTest, CommandsAreCountedAndTheWatcherCanEndARun) {
  std::string inner = "R1R1";
  const std::string call = "X" + macro.Reference(inner);
  Run("C3" + call + "U2");
  // C, X, the two R, the end of the called string, U, the end of the run.
  EXPECT_EQ(macro.CommandCount(), 7u);

  // A type of its own shows that an exception thrown by the watcher comes out of the run
  // unchanged.
  struct Stop {};
  std::vector<uint64_t> seen;
  // The first run ended at count 7, so its successor's moves are 8 to 13. The watcher is due at 9
  // and sets its next point itself, 2 further on, giving 11 and 13, where the third call throws.
  // It is called before the command it is due at, so move 13 is not carried out.
  macro.SetWatcher(
      [&] {
        seen.push_back(macro.CommandCount());
        if (seen.size() == 3) throw Stop{};
        macro.WatchAt(macro.CommandCount() + 2);
      },
      9);
  EXPECT_THROW(Run("R1R1R1R1R1R1"), Stop);
  EXPECT_EQ(seen, (std::vector<uint64_t>{9, 11, 13}));
  // Stopped before its sixth command: five one-pixel moves done.
  EXPECT_EQ(surface.PenPosition(), PenAt(322 + 5, 238));
}

// "C3", an "X" calling "R1 R1", then "BU2" and "NL1": eight steps, and two ends of strings.
struct StepCase {
  uint64_t steps;
  Pen pen;
  uint8_t colour;
  Pixels lit;
};

// Test names and failures show the case by its count of steps.
void PrintTo(const StepCase& c, std::ostream* out) {
  *out << c.steps << (c.steps == 1 ? " step" : " steps");
}

// Gives each step limit a new interpreter, so the counters start from 0.
class MacroSteps : public MacroTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MacroSteps, TheRunsStopBeforeTheStepPastTheLimitAsIfTheTextEnded) {
  const StepCase& c = GetParam();
  std::string inner = "R1 R1";
  const std::string run = "C3X" + macro.Reference(inner) + "BU2 NL1";
  // The limit must be set before the run. With a limit of 0 not even the C3 is carried out.
  macro.StopAfterSteps(c.steps);
  bool stopped = false;
  try {
    Run(run);
  } catch (const MacroLanguage::StepsDone&) {
    stopped = true;
  }
  // Prefix letters count as steps: C, X, R, R, B, U, N, L make 8. A limit of 8 does not stop the
  // run, since only a ninth step would be one too many and the end of the text is none.
  EXPECT_EQ(stopped, c.steps < 8);
  EXPECT_EQ(macro.StepCount(), std::min<uint64_t>(c.steps, 8));
  EXPECT_EQ(surface.PenPosition(), c.pen);
  EXPECT_EQ(surface.CurrentColour(), c.colour);
  EXPECT_EQ(Lit(), c.lit);
  // Once the steps have run, a later run does not start; one without a step has nothing to do.
  if (stopped) {
    EXPECT_THROW(Run("R9"), MacroLanguage::StepsDone);
    EXPECT_NO_THROW(Run("  "));
    EXPECT_EQ(Lit(), c.lit);
    EXPECT_EQ(macro.StepCount(), c.steps);
  }
}

// Pen{} stands for the start at 320,240. Step 5 is the B and step 7 the N, which only set flags,
// so those cases look like 4 and 6. Step 6 moves up without drawing. Step 8 draws one pixel left
// on row 238 and the N keeps the pen at 322.
INSTANTIATE_TEST_SUITE_P(
    EveryCount, MacroSteps,
    ::testing::Values(
        StepCase{0, Pen{}, 15, {}}, StepCase{1, Pen{}, 3, {}},
        StepCase{2, Pen{}, 3, {}},  // the "X": the called string not yet begun
        StepCase{3, Pen{321, 240}, 3, Strokes({{320, 240, 321, 240}})},
        StepCase{4, Pen{322, 240}, 3, Strokes({{320, 240, 322, 240}})},
        StepCase{5, Pen{322, 240}, 3, Strokes({{320, 240, 322, 240}})},
        StepCase{6, Pen{322, 238}, 3, Strokes({{320, 240, 322, 240}})},
        StepCase{7, Pen{322, 238}, 3, Strokes({{320, 240, 322, 240}})},
        StepCase{8, Pen{322, 238}, 3, Strokes({{320, 240, 322, 240}, {321, 238, 322, 238}})},
        StepCase{9, Pen{322, 238}, 3, Strokes({{320, 240, 322, 240}, {321, 238, 322, 238}})}),
    [](const auto& info) { return "After" + std::to_string(info.param.steps); });

TEST_F(MacroTest, StepsLeaveOutTheEndsOfStringsAndCountOnFromRunToRun) {
  std::string empty;
  std::string inner = "R1";
  Run("C3X" + macro.Reference(inner) + "X" + macro.Reference(empty));
  // C, two X and the R; three ends of strings and none for the empty string, which never runs.
  EXPECT_EQ(macro.StepCount(), 4u);
  // The 4 steps plus the end of the called string and the end of the run make 6.
  EXPECT_EQ(macro.CommandCount(), 6u);
  // A blank run adds no step but does count its end as a command, which the watcher's points below
  // depend on.
  Run("   ");
  Run("ta+ 90 u1");  // "TA" is one command letter with its arguments
  EXPECT_EQ(macro.StepCount(), 6u);

  // The step limit and a watcher look at the same commands: each sees its own points.
  std::vector<uint64_t> seen;
  // The count stands at 10 here: 6 from the first run, 1 for the blank run, and 3 for the turn,
  // the move and the end of the last. The first point is therefore 11 and the next 14.
  macro.SetWatcher(
      [&] {
        seen.push_back(macro.CommandCount());
        macro.WatchAt(macro.CommandCount() + 3);
      },
      macro.CommandCount() + 1);
  // The limit is a total since the interpreter was made, not a number of further steps. With 6
  // done, 10 lets four more moves run before the fifth stops.
  macro.StopAfterSteps(10);
  EXPECT_THROW(Run("R1R1R1R1R1R1"), MacroLanguage::StepsDone);
  EXPECT_EQ(macro.StepCount(), 10u);
  EXPECT_EQ(seen, (std::vector<uint64_t>{11, 14}));
  // A watcher that ends the run before a command: that command is no step.
  macro.StopAfterSteps(100);
  // The first of the three moves runs and brings the total to 11. The watcher throws before the
  // second, which is not added.
  macro.SetWatcher([] { throw std::runtime_error("stop"); }, macro.CommandCount() + 2);
  EXPECT_THROW(Run("R1R1R1"), std::runtime_error);
  EXPECT_EQ(macro.StepCount(), 11u);
}

// The chain lists the nested texts from the outermost inward, each with the offset of the command
// it had reached: the X for the callers and the failing command for the last.
TEST_F(MacroTest, TheLastStopNamesTheCommandAndTheCallsThatLedToIt) {
  std::string inner = "R1  C";
  std::string outer;
  outer = "U1X" + macro.Reference(inner);
  const std::string run = "R2 X" + macro.Reference(outer) + "D1";
  EXPECT_EQ(Failure(run), kIllegalFunctionCall);
  const MacroLanguage::StopSite& stop = macro.LastStop();
  ASSERT_EQ(stop.chain.size(), 3u);
  // Pointers are compared, so the chain must refer to the strings' own characters and not to
  // copies. It is meaningful only while those strings are alive and unchanged.
  EXPECT_EQ(stop.chain[0].text, run.data());
  EXPECT_EQ(stop.chain[0].offset, 3u);  // its "X"
  EXPECT_EQ(stop.chain[1].text, outer.data());
  EXPECT_EQ(stop.chain[1].offset, 2u);
  EXPECT_EQ(stop.chain[2].text, inner.data());
  EXPECT_EQ(stop.chain[2].offset, 4u);  // the "C", past the blanks
  EXPECT_EQ(stop.innermost, inner);
  // A run that ends normally clears the chain, so a stop site left over from an older failure is
  // not mistaken for a new one.
  Run("R1");
  EXPECT_TRUE(macro.LastStop().chain.empty());
}

TEST_F(MacroTest, CallsNestUpToTheLimit) {
  // strings[i] calls strings[i + 1]; the last one moves.
  std::deque<std::string> strings(MacroLanguage::kMaxNesting + 1);
  strings.back() = "R1";
  // Testing before the decrement lets the unsigned index go from the next-to-last string down to 0
  // without wrapping round.
  for (size_t i = strings.size() - 1; i-- > 0;) strings[i] = "X" + macro.Reference(strings[i + 1]);
  // There is one string more than the limit, so starting at index 1 calls exactly the limit's
  // number of strings. Starting at index 0 below adds one call and faults.
  Run("X" + macro.Reference(strings[1]));  // kMaxNesting calls deep
  EXPECT_EQ(surface.PenPosition(), PenAt(321, 240));
  EXPECT_EQ(Failure("X" + macro.Reference(strings[0])), kOutOfStackSpace);
}

TEST_F(MacroTest, SelfCallingStringRunsOutOfStackSpace) {
  std::string self = "R1";
  // The reference is taken before the text grows. It names the variable, so the call runs the
  // finished text with the call in it.
  self += "X" + macro.Reference(self);
  EXPECT_EQ(Failure(self), kOutOfStackSpace);
  // Every level drew before it called: the limit plus the top-level run.
  EXPECT_EQ(surface.PenPosition(), PenAt(320 + MacroLanguage::kMaxNesting + 1, 240));
}

TEST_F(MacroTest, StrokesBeforeAFailureStayDrawn) {
  // The number ends at the dot, so R5 is drawn before the dot is met in command position and
  // faults. Nothing is rolled back.
  EXPECT_EQ(Failure("R5.5"), kIllegalFunctionCall);
  EXPECT_EQ(Lit(), Strokes({{320, 240, 325, 240}}));
  EXPECT_EQ(surface.PenPosition(), PenAt(325, 240));
}

// Builds its own objects because the fixture would enter graphics mode. The empty text shows that
// the mode is checked even when there is no command to run.
TEST(MacroBeforeGraphics, EveryRunIsAnIllegalFunctionCall) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  MacroLanguage macro(surface);
  for (const char* text : {"", "R5", "C1"}) {
    try {
      macro.RunMacro(text);
      ADD_FAILURE() << text;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.message, kIllegalFunctionCall);
    }
  }
}

struct ErrorCase {
  // Held as std::string because some texts contain zero bytes, which would cut a plain C string
  // short.
  std::string text;
  std::string_view message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text);
}

class MacroErrors : public MacroTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MacroErrors, StopWithTheirMessage) {
  std::string released = "R1";
  // Handle 0 is given and freed so that the table can tell a released handle from 0x0107, which
  // was not given out. Both must fault alike.
  macro.Reference(released);  // handle 0, then freed
  macro.Release(released);
  EXPECT_EQ(Failure(GetParam().text), GetParam().message) << GetParam().text;
}

using namespace std::string_literals;

// R32767 is a valid number but ends at 320 + 32767, past the 16-bit limit of 32767. -32768 is
// refused as well, so the range runs evenly from -32767 to 32767. In references the first byte
// decides the message: 0, 2, 4 and 8 give a type mismatch, while 9 and 0xff give an illegal
// function call, as does a 3 with a missing or unknown handle. The s suffix keeps the zero bytes
// in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroErrors,
    ::testing::Values(
        // Not a command letter in command position.
        ErrorCase{";", kIllegalFunctionCall}, ErrorCase{",", kIllegalFunctionCall},
        ErrorCase{"+", kIllegalFunctionCall}, ErrorCase{"-5", kIllegalFunctionCall},
        ErrorCase{"5", kIllegalFunctionCall}, ErrorCase{"R5.5", kIllegalFunctionCall},
        ErrorCase{"Q", kIllegalFunctionCall}, ErrorCase{"Z", kIllegalFunctionCall},
        ErrorCase{"\tR1", kIllegalFunctionCall}, ErrorCase{"U,", kIllegalFunctionCall},
        // Required numbers.
        ErrorCase{"C", kIllegalFunctionCall}, ErrorCase{"CR", kIllegalFunctionCall},
        ErrorCase{"S", kIllegalFunctionCall}, ErrorCase{"S0", kIllegalFunctionCall},
        ErrorCase{"S256", kIllegalFunctionCall}, ErrorCase{"S-4", kIllegalFunctionCall},
        ErrorCase{"A", kIllegalFunctionCall}, ErrorCase{"A4", kIllegalFunctionCall},
        ErrorCase{"A-1", kIllegalFunctionCall}, ErrorCase{"AR", kIllegalFunctionCall},
        // Turns.
        ErrorCase{"T", kIllegalFunctionCall}, ErrorCase{"TB", kIllegalFunctionCall},
        ErrorCase{"TA", kIllegalFunctionCall}, ErrorCase{"TA+", kIllegalFunctionCall},
        ErrorCase{"TA+ 400", kIllegalFunctionCall}, ErrorCase{"TA-361", kIllegalFunctionCall},
        // Moves and paints that end early or lack their comma.
        ErrorCase{"M", kIllegalFunctionCall}, ErrorCase{"M5", kIllegalFunctionCall},
        ErrorCase{"M5;5", kIllegalFunctionCall}, ErrorCase{"M5,", kIllegalFunctionCall},
        ErrorCase{"M+5,-", kIllegalFunctionCall}, ErrorCase{"P", kIllegalFunctionCall},
        ErrorCase{"P1", kIllegalFunctionCall}, ErrorCase{"P1 2", kIllegalFunctionCall},
        ErrorCase{"P1,", kIllegalFunctionCall}, ErrorCase{"U-", kIllegalFunctionCall},
        // Numbers and targets beyond 16 bits.
        ErrorCase{"R32768", kIllegalFunctionCall}, ErrorCase{"C99999", kIllegalFunctionCall},
        ErrorCase{"R32767", kIllegalFunctionCall}, ErrorCase{"S255L9000", kIllegalFunctionCall},
        ErrorCase{"BM-32768,0", kIllegalFunctionCall},
        // References.
        ErrorCase{"X", kIllegalFunctionCall}, ErrorCase{"X\x03"s, kIllegalFunctionCall},
        ErrorCase{"X\x03\x00"s, kIllegalFunctionCall},
        ErrorCase{"X\x09\x00\x00"s, kIllegalFunctionCall},
        ErrorCase{"X\xff\x00\x00"s, kIllegalFunctionCall},
        ErrorCase{"X\x03\x00\x00"s, kIllegalFunctionCall},  // freed
        ErrorCase{"X\x03\x07\x01"s, kIllegalFunctionCall},  // never given
        ErrorCase{"X\x02\x00\x00"s, kTypeMismatch}, ErrorCase{"X\x04\x00\x00"s, kTypeMismatch},
        ErrorCase{"X\x08\x00\x00"s, kTypeMismatch}, ErrorCase{"X\x00\x00\x00"s, kTypeMismatch},
        ErrorCase{"X\x02 \x00"s, kTypeMismatch}),  // no blanks skipped in a reference
    [](const auto& info) {
      // Test names must be unique and hold only letters, digits and underscores. The index keeps
      // ";" and "," apart, as both turn into an underscore. The cast to unsigned char is needed
      // because isalnum is undefined for negative values, which bytes such as 0xff may have.
      std::string name = "Case" + std::to_string(info.index) + "_";
      for (const char c : info.param.text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Accepted at the edges of what is rejected above.
TEST_F(MacroTest, LargestNumbersAndTargetsAreAccepted) {
  // The target is 320 - 32767 = -32447, which still fits 16 bits, unlike the same distance to the
  // right.
  Run("BL32767");
  EXPECT_EQ(surface.PenPosition(), PenAt(320 - 32767, 240));
  Run("BM32767,-32767C32767");
  EXPECT_EQ(surface.PenPosition(), PenAt(32767, -32767));
  // 500 * 255 / 4 = 31875, so the product before the division, 127500, goes well beyond 16 bits
  // without a fault.
  Run("S255BM0,0R500");  // 31875 pixels, clipped to the top row
  EXPECT_EQ(surface.PenPosition(), PenAt(31875, 0));
  EXPECT_EQ(Lit(), Strokes({{0, 0, 639, 0}}));
}

TEST_F(MacroTest, MarkerDrawsInItsColoursAndEndsOnThePaint) {
  Run(kNormalScale);
  Run("BM300,200");
  Run(kMarkerIcon);
  const Pixels lit = Lit();
  // Guards the loop below, which would pass without checking anything if no pixel were lit.
  EXPECT_FALSE(lit.empty());
  for (const auto& [x, y] : lit) EXPECT_TRUE(surface.At(x, y) == 8 || surface.At(x, y) == 1);
  EXPECT_EQ(surface.CurrentColour(), 1);
}

TEST_F(MacroTest, RegisteredMarkDrawsItsR) {
  Run("BM430,216");
  Run(kRegisteredMark);
  // The strokes retrace parts of one another, which the pixel set absorbs. The last one runs down
  // to the right and ends where the pen is expected, at 432,218.
  EXPECT_EQ(Lit(12), Strokes({{428, 216, 428, 218},
                              {428, 216, 428, 214},
                              {428, 214, 430, 214},
                              {430, 214, 431, 215},
                              {431, 215, 431, 216},
                              {431, 216, 429, 216},
                              {430, 216, 432, 218}}));
  EXPECT_EQ(surface.PenPosition(), PenAt(432, 218));
}

}  // namespace
}  // namespace karvellon
