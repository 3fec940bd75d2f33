/*
 * Checks the station ring against a hand-written table of 24 rows, first in the recorded
 * StationTable and then in the pixels. CellOf works out the cell round a point from the divider
 * lines alone, so the painted area is judged without help from the drawing code. The ring lies
 * between the frame and the chart box: seven cells along the top, seven along the bottom and five
 * down each side.
 */
#include <gtest/gtest.h>

#include <array>

#include "title/board_fixture.hpp"

namespace karvellon::testing {
namespace {

struct Row {
  int station;
  int x, y;
  int colour;
  int labelX, labelY;  // -1: no label
  // Two below the cell's colour: cell colour 2 has label colour 0, and 9 has 7.
  int labelColour;
};

// In the order the stations are built.
constexpr std::array<Row, 24> kRows{{
    {2, 495, 50, 2, 465, 45, 0},      {3, 407, 50, 3, 377, 45, 1},
    {4, 319, 50, 4, 289, 45, 2},      {5, 231, 50, 5, 201, 45, 3},
    {6, 143, 50, 6, 113, 45, 4},      {7, 60, 47, 7, 80, 42, 5},
    {8, 60, 111, 9, 80, 106, 7},      {9, 60, 175, 10, 80, 170, 8},
    {10, 60, 239, 11, 80, 234, 9},    {11, 60, 303, 12, 80, 298, 10},
    {12, 60, 367, 13, 80, 362, 11},   {13, 55, 428, 14, 25, 423, 12},
    {14, 143, 428, 15, 113, 423, 13}, {15, 231, 428, 2, 201, 423, 0},
    {16, 319, 428, 3, 289, 423, 1},   {17, 407, 428, 4, 377, 423, 2},
    {18, 495, 428, 5, 465, 423, 3},   {19, 578, 431, 6, 548, 426, 4},
    {20, 578, 367, 7, 548, 362, 5},   {21, 578, 303, 9, 548, 298, 7},
    {22, 578, 239, 10, 548, 234, 8},  {23, 578, 175, 11, 548, 170, 9},
    {24, 578, 111, 12, 548, 106, 10}, {1, 578, 50, 13, -1, -1, -1},
}};

// The cell holding a point, from the dividers and the frame: inclusive border lines.
struct Cell {
  int left, top, right, bottom;
};
// The point must belong to the ring. Between y 79 and 399 every x from 99 up counts as the right
// band, so a point inside the chart box would get a cell that does not hold it.
Cell CellOf(int x, int y) {
  constexpr std::array<int, 7> kColumns{99, 187, 275, 363, 451, 539, 617};
  constexpr std::array<int, 6> kRowLines{143, 207, 271, 335, 399, 457};
  Cell cell{};
  if (y < 79 || y > 399) {  // the top and bottom bands, corners included
    cell.top = y < 79 ? 22 : 399;
    cell.bottom = y < 79 ? 79 : 457;
    cell.left = 22;
    for (const int line : kColumns) {
      cell.right = line;
      if (x < line) break;
      cell.left = line;
    }
  } else {  // the left and right bands between the corners
    cell.left = x < 99 ? 22 : 539;
    cell.right = x < 99 ? 99 : 617;
    cell.top = 79;
    for (const int line : kRowLines) {
      cell.bottom = line;
      if (y < line) break;
      cell.top = line;
    }
  }
  return cell;
}

class StationRing : public ::testing::Test {
 protected:
  void SetUp() override { board.ThroughRing(); }
  Board board;
};

TEST_F(StationRing, RecordsTheTwentyFourStations) {
  const auto& table = board.state.StationTable;
  EXPECT_EQ(table[0].x, 0);
  EXPECT_EQ(table[0].y, 0);
  EXPECT_EQ(table[0].colour, 0);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.station);
    EXPECT_EQ(table[row.station].x, row.x);
    EXPECT_EQ(table[row.station].y, row.y);
    EXPECT_EQ(table[row.station].colour, row.colour);
  }
  EXPECT_EQ(board.state.StationIndex, 1);
  EXPECT_EQ(board.state.PenColour, 13);
  EXPECT_EQ(board.state.SweepPos, 15);
  EXPECT_EQ(board.machine.Surface().Macro().scale, 4);
  for (const std::string* argument :
       {&board.state.LetterText, &board.state.LetterPosition, &board.state.LetterColour,
        &board.state.LetterScale, &board.state.LetterAngle})
    EXPECT_EQ(*argument, "");
}

TEST_F(StationRing, ColoursFollowTheCycleAndSkipEight) {
  // Thirteen colours, 2 to 15 without 8, make one round; the remaining eleven cells take 2 to 13,
  // again without 8.
  const std::array<int, 24> expected{2,  3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14,
                                     15, 2, 3, 4, 5, 6, 7, 9,  10, 11, 12, 13};
  for (size_t i = 0; i < kRows.size(); ++i)
    EXPECT_EQ(board.state.StationTable[kRows[i].station].colour, expected[i]) << i;
}

TEST_F(StationRing, EachPaintFillsExactlyItsOwnCell) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.station);
    // The cell point must lie strictly inside the borders, or the corner checks would test the
    // wrong place. Its label cannot cover it: the label area ends at labelY + 2, three rows above
    // y.
    const Cell cell = CellOf(row.x, row.y);
    ASSERT_LT(cell.left, row.x);
    ASSERT_GT(cell.right, row.x);
    ASSERT_LT(cell.top, row.y);
    ASSERT_GT(cell.bottom, row.y);
    // The cell point and the four inner corners carry the cell's colour; the border does not.
    EXPECT_EQ(board.At(row.x, row.y), row.colour);
    EXPECT_EQ(board.At(cell.left + 1, cell.top + 1), row.colour);
    EXPECT_EQ(board.At(cell.right - 1, cell.top + 1), row.colour);
    EXPECT_EQ(board.At(cell.left + 1, cell.bottom - 1), row.colour);
    EXPECT_EQ(board.At(cell.right - 1, cell.bottom - 1), row.colour);
    EXPECT_EQ(board.At(cell.left, row.y), 1);
    EXPECT_EQ(board.At(cell.right, row.y), 1);
    EXPECT_EQ(board.At(row.x, cell.top), 1);
    EXPECT_EQ(board.At(row.x, cell.bottom), 1);
  }
  // Inside the chart box nothing was painted.
  EXPECT_EQ(board.At(100, 80), 0);
  EXPECT_EQ(board.At(538, 398), 0);
}

TEST_F(StationRing, LettersEveryStationButTheLastCorner) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.station);
    const Cell cell = CellOf(row.x, row.y);
    int inLabelColour = 0;
    int other = 0;
    for (int y = cell.top + 1; y < cell.bottom; ++y)
      for (int x = cell.left + 1; x < cell.right; ++x) {
        const uint8_t pixel = board.At(x, y);
        if (pixel == row.colour) continue;
        // For station 2 the area is x 465 to 495 and y 33 to 47, reaching right and mostly up from
        // the label point. Without a label, labelX is -1 and every pixel off the cell's colour
        // counts as other.
        const bool nearLabel = row.labelX >= 0 && x >= row.labelX && x <= row.labelX + 30 &&
                               y >= row.labelY - 12 && y <= row.labelY + 2;
        if (nearLabel && pixel == row.labelColour)
          ++inLabelColour;
        else
          ++other;
      }
    EXPECT_EQ(other, 0) << "pixels neither cell nor label";
    if (row.labelX >= 0)
      EXPECT_GT(inLabelColour, 0);
    else
      EXPECT_EQ(inLabelColour, 0);
  }
}

// A label of colour 6 would need a cell of colour 8, which the cycle skips. The two cells allowed
// are those of station 6 at (143, 50) and station 19 at (578, 431).
TEST_F(StationRing, NoLabelIsDrawnInColourSix) {
  // Colour 6 belongs to two cells only; any other pixel of it would be a label.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      if (board.At(x, y) != 6) continue;
      const Cell cell = CellOf(x, y);
      const bool station6 = cell.left == 99 && cell.top == 22;
      const bool station19 = cell.left == 539 && cell.top == 399;
      ASSERT_TRUE(station6 || station19) << x << "," << y;
    }
}

}  // namespace
}  // namespace karvellon::testing
