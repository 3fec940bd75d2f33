/*
 * Checks the picture and the saved state that the title frame stage leaves, with no earlier stage
 * run. The fixture draws the frame afresh for each test; the tests then gather the pixels of one
 * colour, blue 1, red 12 or yellow 14, and compare them with expected strokes or bounds. The word
 * and the mark's letter share colour 12, so they are told apart by position.
 */
#include <gtest/gtest.h>

#include "machine/machine.hpp"
#include "support/pixel_sets.hpp"
#include "support/test_host.hpp"
#include "title/stages.hpp"

namespace karvellon {
namespace {

using testing::AddStroke;
using testing::BoxOutline;
using testing::LitPixels;
using testing::PixelSet;
using testing::PixelsOfColour;

// The registered mark's ring and its letter lie in this square round (430, 216).
constexpr int kMarkLeft = 424, kMarkTop = 210, kMarkRight = 436, kMarkBottom = 222;

class TitleFrameTest : public ::testing::Test {
 protected:
  TitleFrameTest() {
    machine.EnterGraphicsMode();
    DrawTitleFrame(machine, state);
  }

  // The title word's pixels: colour 12 outside the mark's square.
  PixelSet TitlePixels() {
    PixelSet title = PixelsOfColour(machine.Surface(), 12);
    std::erase_if(title, [](const auto& p) {
      return p.first >= kMarkLeft && p.first <= kMarkRight && p.second >= kMarkTop &&
             p.second <= kMarkBottom;
    });
    return title;
  }
  // The title pixels within one letter's cell, 0 to 8.
  PixelSet CellPixels(int cell) {
    // Cells start 25 apart and are 21 pixels wide with both edges counted: cell 5 spans 325 to
    // 345, cell 8 spans 400 to 420.
    const int left = 200 + 25 * cell;
    return PixelsOfColour(machine.Surface(), 12, left, 210, left + 20, 260);
  }

  testing::TestHost host;
  Machine machine{host};
  SharedState state;
};

TEST_F(TitleFrameTest, DrawsTheDoubleFrameAndTheChartBoxInBlue) {
  // The inner frame isn't centred in the outer one: two blank pixels lie between them at the left
  // and top, one at the right and bottom.
  PixelSet expected = BoxOutline(19, 19, 619, 459);
  expected.merge(BoxOutline(22, 22, 617, 457));
  expected.merge(BoxOutline(99, 79, 539, 399));
  EXPECT_EQ(PixelsOfColour(machine.Surface(), 1), expected);
}

TEST_F(TitleFrameTest, ShowsOnlyTheFrameTheWordAndTheMark) {
  PixelSet shown = PixelsOfColour(machine.Surface(), 1);
  shown.merge(PixelsOfColour(machine.Surface(), 12));
  shown.merge(PixelsOfColour(machine.Surface(), 14));
  EXPECT_EQ(LitPixels(machine.Surface()), shown);
}

TEST_F(TitleFrameTest, TheWordKeepsToItsNineCells) {
  const PixelSet title = TitlePixels();
  ASSERT_FALSE(title.empty());
  for (const auto& [x, y] : title) {
    EXPECT_TRUE(x >= 200 && x <= 420 && y >= 210 && y <= 260) << x << "," << y;
    // x = 420 gives 220 % 25 = 20, the last column of a cell; x = 221 gives 21 and falls in a gap.
    EXPECT_LE((x - 200) % 25, 20) << "between two cells at " << x << "," << y;
  }
  for (int cell = 0; cell < 9; ++cell) {
    const PixelSet letter = CellPixels(cell);
    EXPECT_GE(letter.size(), 50u) << "cell " << cell;
    // Every letter is as tall as its cell.
    int top = 260, bottom = 210;
    for (const auto& [x, y] : letter) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    // An empty cell fails here too, as top and bottom start at the opposite edges.
    EXPECT_EQ(top, 210) << "cell " << cell;
    EXPECT_EQ(bottom, 260) << "cell " << cell;
  }
}

TEST_F(TitleFrameTest, TheLsAndTheOAreTheirCellEdges) {
  for (const int cell : {5, 6}) {
    const int left = 200 + 25 * cell;
    PixelSet expected;
    AddStroke(expected, left, 210, left, 260);
    AddStroke(expected, left, 260, left + 20, 260);
    EXPECT_EQ(CellPixels(cell), expected) << "cell " << cell;
  }
  EXPECT_EQ(CellPixels(7), BoxOutline(375, 210, 395, 260));
}

TEST_F(TitleFrameTest, TheMarkIsAYellowRingWithARedR) {
  PixelSet ring;
  // One eighth of a circle of radius 6; the signs and the swapped axes give the rest. (0, 6) and
  // (4, 4) yield 4 pixels each and the other three 8 each, 32 in all, since the set drops repeats.
  constexpr int kOctant[][2] = {{0, 6}, {1, 6}, {2, 6}, {3, 5}, {4, 4}};
  for (const auto& [a, b] : kOctant) {
    for (const int sx : {-1, 1}) {
      for (const int sy : {-1, 1}) {
        ring.emplace(430 + sx * a, 216 + sy * b);
        ring.emplace(430 + sx * b, 216 + sy * a);
      }
    }
  }
  ASSERT_EQ(ring.size(), 32u);
  EXPECT_EQ(PixelsOfColour(machine.Surface(), 14), ring);

  PixelSet letter;
  // The strokes follow RegisteredMark from the centre (430, 216): BM-2,+0 moves to x = 428, ND2
  // draws down and comes back, and F2 ends at (432, 218).
  AddStroke(letter, 428, 216, 428, 218);
  AddStroke(letter, 428, 216, 428, 214);
  AddStroke(letter, 428, 214, 430, 214);
  AddStroke(letter, 430, 214, 431, 215);
  AddStroke(letter, 431, 215, 431, 216);
  AddStroke(letter, 431, 216, 429, 216);
  AddStroke(letter, 431, 216, 430, 216);
  AddStroke(letter, 430, 216, 432, 218);
  EXPECT_EQ(PixelsOfColour(machine.Surface(), 12, kMarkLeft, kMarkTop, kMarkRight, kMarkBottom),
            letter);
}

TEST_F(TitleFrameTest, SavesTheCircleCentreAndLeavesThePenAfterTheR) {
  EXPECT_EQ(state.TitleEndX, 430);
  EXPECT_EQ(state.TitleEndY, 216);
  EXPECT_EQ(state.RegisteredMark, "C12BM-2,+0ND2U2R2F1D1NL2L1F2");
  EXPECT_EQ(state.TitleArt.substr(0, 12), "C12BM200,260");
  EXPECT_EQ(machine.Surface().PenPosition(), (Pen{432, 218, 128, 128}));
  EXPECT_EQ(machine.Surface().CurrentColour(), 12);
}

TEST_F(TitleFrameTest, TheTitleStringEndsWithABlankMoveTo430And210) {
  // The mark's ring passes through (430, 210), so the screen is cleared first; otherwise its
  // yellow pixel would fail the check for a blank last move.
  machine.ClearScreen();
  machine.RunMacro(state.TitleArt);
  EXPECT_EQ(machine.Surface().PenPosition(), (Pen{430, 210, 128, 128}));
  EXPECT_EQ(machine.Surface().At(430, 210), 0);
  // Only the letters U, D, L, R and relative moves after the colour and the first move.
  const std::string letters = state.TitleArt.substr(12);
  EXPECT_EQ(letters.find_first_not_of("UDLRMBN0123456789+-,"), std::string::npos);
  // A sign after M makes the move relative; without one it would go to absolute coordinates.
  for (size_t at = letters.find('M'); at != std::string::npos; at = letters.find('M', at + 1))
    EXPECT_TRUE(letters[at + 1] == '+' || letters[at + 1] == '-') << at;
}

}  // namespace
}  // namespace karvellon
