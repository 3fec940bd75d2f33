#include <gtest/gtest.h>

#include <array>

#include "title/board_fixture.hpp"

namespace karvellon::testing {
namespace {

struct Area {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Where the five lettering calls put their colour-9 strokes, with a few pixels to spare.
constexpr std::array<Area, 5> kWords{{
    {177, 265, 461, 281},  // the tagline
    {397, 352, 520, 388},  // CHANCE
    {437, 312, 476, 348},  // NO
    {157, 132, 217, 168},  // WAY
    {167, 92, 206, 128},   // NO
}};

class Captions : public ::testing::Test {
 protected:
  void SetUp() override { board.ThroughCaptions(); }
  Board board;
};

TEST_F(Captions, TitleBoxAndTheBlueChartField) {
  // The title box's outline.
  EXPECT_EQ(board.At(190, 265), 1);
  EXPECT_EQ(board.At(440, 206), 1);
  EXPECT_EQ(board.At(190, 206), 1);
  EXPECT_EQ(board.At(440, 265), 1);
  // Its inside stays black under the title word: no blue there.
  for (int y = 207; y <= 264; ++y)
    for (int x = 191; x <= 439; ++x) ASSERT_NE(board.At(x, y), 1) << x << "," << y;
  EXPECT_EQ(board.At(195, 240), 0);
  // The rest of the chart box is blue, from the seed (445, 201) to its corners.
  for (const auto& [x, y] : std::array<std::pair<int, int>, 5>{
           {{445, 201}, {100, 80}, {538, 80}, {100, 398}, {538, 398}}})
    EXPECT_EQ(board.At(x, y), 1) << x << "," << y;
  // The ring outside is untouched: station 2's cell keeps its colour.
  EXPECT_EQ(board.At(495, 50), 2);
  EXPECT_EQ(board.state.StationIndex, 0);
}

TEST_F(Captions, BoxesCarryTheirWordsAndTheTaglineStandsBelowTheTitleBox) {
  EXPECT_EQ(board.At(380, 310), 12);
  EXPECT_EQ(board.At(530, 390), 12);
  EXPECT_EQ(board.At(381, 389), 12);
  EXPECT_EQ(board.At(110, 90), 14);
  EXPECT_EQ(board.At(260, 170), 14);
  EXPECT_EQ(board.At(400, 100), 3);
  EXPECT_EQ(board.At(503, 130), 3);
  EXPECT_EQ(board.At(450, 120), 3);  // the figure's row is not printed yet
  EXPECT_EQ(board.At(379, 310), 1);
  EXPECT_EQ(board.At(504, 130), 1);

  std::array<int, 5> strokes{};
  for (int y = 80; y <= 398; ++y)
    for (int x = 100; x <= 538; ++x) {
      if (board.At(x, y) != 9) continue;
      bool placed = false;
      for (size_t i = 0; i < kWords.size(); ++i)
        if (kWords[i].Holds(x, y)) {
          ++strokes[i];
          placed = true;
          break;
        }
      ASSERT_TRUE(placed) << "stray stroke at " << x << "," << y;
    }
  // Each box came before its words: had it come after, it would hide their strokes.
  for (size_t i = 0; i < strokes.size(); ++i) EXPECT_GT(strokes[i], 50) << "word " << i;

  for (const std::string* argument :
       {&board.state.LetterText, &board.state.LetterPosition, &board.state.LetterColour,
        &board.state.LetterScale, &board.state.LetterAngle})
    EXPECT_EQ(*argument, "");
  EXPECT_EQ(board.machine.Surface().Macro().scale, 4);
}

TEST_F(Captions, HeadingAboveTheCounterBox) {
  EXPECT_EQ(ConsoleText(board.machine.Surface().Pixels(), 6, 51, 14), "COMPUTERS SOLD");
  EXPECT_EQ(board.At(512, 85), 1);  // the cell after the heading is still chart field
  EXPECT_EQ(board.machine.Console().Row(), 7);
  EXPECT_EQ(board.machine.Console().Column(), 1);
}

}  // namespace
}  // namespace karvellon::testing
