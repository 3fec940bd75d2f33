/*
 * Drives the tour one step at a time on a finished board and checks its pixels, tones, counters
 * and cursor. The fixture's host callbacks store a picture while each marker shows and another
 * after each step; the tests compare neighbouring pictures to find what a step drew and what it
 * covered again. Picture 0, taken before any step, is the baseline that keeps the indexes aligned.
 * The last two tests start the counter near the 32-bit limit to reach the overflow path.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "title/board_fixture.hpp"

namespace karvellon::testing {
namespace {

// Both corners are inclusive, so a width is right - left + 1.
struct Rect {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  // Also serves comparisons with the optional from Changed: an empty optional is unequal to any
  // Rect, so a missing change fails those checks.
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Lets GoogleTest print the corners when a comparison fails; argument-dependent lookup needs it in
// Rect's namespace.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// The figure's 13 cells on row 8.
constexpr Rect kFigure{400, 112, 503, 127};

// The smallest rectangle holding every pixel that differs, the figure's cells left out.
std::optional<Rect> Changed(const Picture& before, const Picture& after) {
  // Stays empty when no pixel outside the figure differs.
  std::optional<Rect> box;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      if (kFigure.Holds(x, y) || PixelOf(before, x, y) == PixelOf(after, x, y)) continue;
      if (!box) box = Rect{x, y, x, y};
      box->left = std::min(box->left, x);
      box->right = std::max(box->right, x);
      box->top = std::min(box->top, y);
      box->bottom = std::max(box->bottom, y);
    }
  return box;
}

class Tour : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must finish before the baseline picture is taken below, or the board's own drawing would
    // count as a change of step 1.
    board.ThroughCaptions();
    // The callbacks ignore the number they are given and append, so an index is the order of
    // calls; a step number taken from a huge counter does no harm.
    board.host.atMarker = [this](int) { atMarker.push_back(board.host.Snapshot()); };
    board.host.atStep = [this](int) {
      afterStep.push_back(board.host.Snapshot());
      pauseAtStep.push_back(board.state.PauseCounter);
    };
    afterStep.push_back(board.host.Snapshot());  // "step 0": the finished board
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) TourStep(board.machine, board.state);
  }
  // Reads the same cells that kFigure leaves out, padding included.
  std::string Figure() { return ConsoleText(board.machine.Surface().Pixels(), 8, 51, 13); }

  Board board;
  std::vector<Picture> atMarker;   // index n-1: step n with its marker shown
  std::vector<Picture> afterStep;  // index n: after step n's covering box
  std::vector<float> pauseAtStep;
};

TEST_F(Tour, TheFirstStepGoesToStationOne) {
  Steps(1);
  EXPECT_EQ(board.state.StationIndex, 1);
  EXPECT_EQ(board.state.SalesCounter, 1000);
  EXPECT_EQ(board.state.PauseCounter, 1001);
  EXPECT_EQ(Figure(), "        1,000");
  EXPECT_EQ(board.machine.Console().Row(), 9);
  EXPECT_EQ(board.machine.Console().Column(), 1);
  ASSERT_EQ(board.host.tones.size(), 1u);
  EXPECT_EQ(board.host.tones[0].hz, 66);
  EXPECT_EQ(board.host.tones[0].ticks, 1);
  // The marker's bottom left corner at (578, 50); then a colour 13 box over it.
  EXPECT_EQ(Changed(afterStep[0], atMarker[0]), (Rect{578, 38, 603, 50}));
  EXPECT_EQ(Changed(atMarker[0], afterStep[1]), (Rect{578, 38, 603, 50}));
  // The covering box is 16 rows high, three more than the marker, so its upper rows need their own
  // check.
  for (int y = 35; y <= 50; ++y)
    for (int x = 578; x <= 603; ++x) ASSERT_EQ(PixelOf(afterStep[1], x, y), 13);
  // The cell already had colour 13, so covering the marker brings back the earlier picture.
  EXPECT_EQ(Changed(afterStep[0], afterStep[1]), std::nullopt);
  EXPECT_EQ(board.host.markers, std::vector<int>{1});
  EXPECT_EQ(board.host.steps, std::vector<int>{1});
  EXPECT_EQ(board.host.stations, std::vector<int>{1});
  EXPECT_EQ(board.host.counters, std::vector<int32_t>{1000});
}

TEST_F(Tour, MarkerPlacementsAndBoxes) {
  struct Placement {
    int station;
    int markerX, markerY;
    Rect box;
    int colour;
  };
  constexpr std::array<Placement, 5> kPlacements{{
      {1, 578, 50, {578, 35, 603, 50}, 13},
      {7, 35, 47, {35, 32, 60, 47}, 7},
      {13, 40, 443, {40, 403, 65, 443}, 14},
      {19, 578, 446, {578, 431, 603, 446}, 6},
      {24, 578, 111, {578, 96, 603, 111}, 12},
  }};
  Steps(24);
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.station);
    const size_t n = static_cast<size_t>(p.station);  // step n visits station n on the first lap
    // The marker is 26 by 13 pixels, measured from its bottom left corner: for station 1, x 578 to
    // 603 and y 38 to 50.
    const Rect marker{p.markerX, p.markerY - 12, p.markerX + 25, p.markerY};
    EXPECT_EQ(Changed(afterStep[n - 1], atMarker[n - 1]), marker);
    for (int y = p.box.top; y <= p.box.bottom; ++y)
      for (int x = p.box.left; x <= p.box.right; ++x)
        ASSERT_EQ(PixelOf(afterStep[n], x, y), p.colour) << x << "," << y;
    const std::optional<Rect> covered = Changed(afterStep[n - 1], afterStep[n]);
    // Empty when the box only repaints its own colour; otherwise two opposite corners inside the
    // box prove that the whole change is.
    if (covered) {
      EXPECT_TRUE(p.box.Holds(covered->left, covered->top) &&
                  p.box.Holds(covered->right, covered->bottom))
          << *covered;
    }
  }
}

TEST_F(Tour, NoMarkerOutlastsItsStep) {
  Steps(25);
  const auto& table = board.state.StationTable;
  for (size_t n = 1; n <= 25; ++n) {
    SCOPED_TRACE(n);
    // Steps count from 1 and a lap has 24 stations: step 24 gives 23 % 24 + 1 = 24, step 25 gives
    // 1.
    const int station = static_cast<int>((n - 1) % 24 + 1);
    const int colour = static_cast<int>(table[station].colour);
    // Whatever changed during the step lies in one box of the station's colour.
    const std::optional<Rect> changed = Changed(afterStep[n - 1], afterStep[n]);
    if (changed) {
      for (int y = changed->top; y <= changed->bottom; ++y)
        for (int x = changed->left; x <= changed->right; ++x)
          ASSERT_EQ(PixelOf(afterStep[n], x, y), colour) << x << "," << y;
    }
    // The marker was there during the pause.
    EXPECT_TRUE(Changed(afterStep[n - 1], atMarker[n - 1]).has_value());
    EXPECT_EQ(pauseAtStep[n - 1], 1001);
  }
}

TEST_F(Tour, TonesRiseWithTheStationAndTheLapStartsAgain) {
  // 65.5 times the station number, halves going to the even neighbour: station 3 has 196.5 and
  // sounds 196, station 5 has 327.5 and sounds 328.
  constexpr std::array<int, 24> kTones{66,   131,  196,  262,  328,  393,  458,  524,
                                       590,  655,  720,  786,  852,  917,  982,  1048,
                                       1114, 1179, 1244, 1310, 1376, 1441, 1506, 1572};
  Steps(25);
  ASSERT_EQ(board.host.tones.size(), 25u);
  for (size_t i = 0; i < kTones.size(); ++i) {
    EXPECT_EQ(board.host.tones[i].hz, kTones[i]) << "station " << i + 1;
    EXPECT_EQ(board.host.tones[i].ticks, 1);
  }
  EXPECT_EQ(board.host.tones[24].hz, 66);
  EXPECT_EQ(board.state.StationIndex, 1);
  EXPECT_EQ(board.host.stations.back(), 1);
  EXPECT_EQ(board.host.steps.back(), 25);
  EXPECT_EQ(Figure(), "       25,000");
}

TEST_F(Tour, TheCounterStopsWithOverflowAndLeavesItsLastFigure) {
  // One more 1000 still fits below 2,147,483,647; the second would make 2,147,484,000.
  board.state.SalesCounter = 2'147'482'000;
  Steps(1);
  EXPECT_EQ(Figure(), "2,147,483,000");
  const Picture shown = board.host.Snapshot();
  const size_t tones = board.host.tones.size();
  try {
    TourStep(board.machine, board.state);
    FAIL() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.message, "Overflow");
  }
  // The failed addition leaves the counter as it was, but the station index has already moved on;
  // tone, marker and drawing come after the addition, so none of them happens.
  EXPECT_EQ(board.state.SalesCounter, 2'147'483'000);
  EXPECT_EQ(board.state.StationIndex, 2);
  EXPECT_EQ(board.host.tones.size(), tones);
  EXPECT_EQ(board.host.markers.size(), 1u);
  EXPECT_EQ(board.host.Snapshot(), shown);
}

TEST_F(Tour, OverflowEndsTheProgramThroughTheFailureStop) {
  board.state.SalesCounter = 2'147'482'000;
  try {
    // The loop has no end of its own: the fault stops it, and Run reports the message to the host
    // and leaves by ProgramExit.
    board.machine.Run([&] {
      for (;;) TourStep(board.machine, board.state);
    });
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(board.host.failures, std::vector<std::string>{"Overflow"});
  // The step number follows the counter, 2,147,483,000 / 1000, although only one step completed.
  EXPECT_EQ(board.host.steps, std::vector<int>{2'147'483});
  EXPECT_EQ(board.host.exits, std::vector<int>{0});
  EXPECT_EQ(ConsoleText(board.host.exitPicture, 8, 51, 13), "2,147,483,000");
}

}  // namespace
}  // namespace karvellon::testing
