/*
 * Runs the whole title sequence on a recording host and checks which keys end it and what it shows
 * last. Keys are typed before the run or from the host's callbacks, so each comes at a known
 * moment. The sequence ends by throwing ProgramExit, whose status the tests compare with 0. The
 * last test copies the screen at the end of the closing pause and checks its pixels.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/pc_keys.hpp"
#include "title/board_fixture.hpp"

namespace karvellon::testing {
namespace {

struct Show {
  MomentHost host;
  Machine machine{host};
  SharedState state;
  std::vector<float> pauseAtStep;

  Show() {
    // The hook captures this, so a copied Show would still write to the first one's pauseAtStep.
    host.atStep = [this](int) { pauseAtStep.push_back(state.PauseCounter); };
  }
  // Gives the exit status, or -1 when the sequence returns without throwing ProgramExit, so a
  // missing exit can't pass as status 0.
  int Run() {
    try {
      RunTitleSequence(machine, state);
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }
};

struct KeyCase {
  const char* name;
  KeyPress key;
  std::string returned;  // what the key poll gives for it; empty when it drops the key
};

// The two-character results begin with a NUL, so their length is given; without it the string
// would be empty.
const std::array<KeyCase, 9> kKeyCases{{
    {"Space", kSpaceKey, " "},
    {"a", {'a', 0x1E}, "a"},
    {"Enter", {'\r', 0x1C}, "\r"},
    {"F1", {0, 0x3B}, std::string("\0\x3B", 2)},
    {"Alt+A", {0, 0x1E, false, false, true}, std::string("\0\x1E", 2)},
    {"PageUp", {0, 0x49}, ""},
    {"PageDown", {0, 0x51}, ""},
    {"Shift", {0, 0x2A, true, false, false, true}, ""},
    {"Ctrl", {0, 0x1D, false, true, false, true}, ""},
}};

TEST(KeyCheck, AKeyTypedDuringTheBoardIsFoundAfterOneStepAndDroppedKeysDoNotEndTheTour) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    Show show;
    show.host.Type(c.key);  // before the first drawing
    // A key that the poll drops leaves the tour running until Space at step 3.
    show.host.atStep = [&](int step) {
      // This hook replaces the constructor's, so it has to record the pause itself.
      show.pauseAtStep.push_back(show.state.PauseCounter);
      if (step == 3) show.host.Type(kSpaceKey);
    };
    EXPECT_EQ(show.Run(), 0);
    EXPECT_EQ(show.host.exits, std::vector<int>{0});
    EXPECT_TRUE(show.host.failures.empty());
    if (c.returned.empty()) {
      EXPECT_EQ(show.host.steps, (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(show.host.keysReturned, std::vector<std::string>{" "});
    } else {
      EXPECT_EQ(show.host.steps, std::vector<int>{1});
      EXPECT_EQ(show.host.keysReturned, std::vector<std::string>{c.returned});
    }
    EXPECT_EQ(show.host.stages, (std::vector<std::string>{"start", "frame", "ring", "captions",
                                                          "tour", "closing", "end"}));
  }
}

TEST(KeyCheck, TheTourRunsUntilAKeyAndEachCheckSeesTheFinishedPause) {
  Show show;
  show.host.atStep = [&](int step) {
    show.pauseAtStep.push_back(show.state.PauseCounter);
    if (step == 30) show.host.Type({'q', 0x10});
  };
  EXPECT_EQ(show.Run(), 0);
  ASSERT_EQ(show.host.steps.size(), 30u);
  // Step 24 is at station 24 and step 30 at station 6 (30 - 24): the tour has begun a second
  // round.
  EXPECT_EQ(show.host.stations[23], 24);
  EXPECT_EQ(show.host.stations[29], 6);
  for (const float pause : show.pauseAtStep) EXPECT_EQ(pause, 1001);
  EXPECT_EQ(show.state.PauseCounter, 35000);
}

TEST(ClosingScreen, BlueWithTwoYellowLinesAfterThePause) {
  Show show;
  show.host.Type(kSpaceKey);
  Picture closing;
  show.host.atClosingPauseEnd = [&] {
    // Copied at this moment because the host's screen is a view of live pixels.
    closing = show.host.Snapshot();
    show.host.Type({'x', 0x2D});  // typed during the closing: never read
  };
  EXPECT_EQ(show.Run(), 0);
  ASSERT_EQ(show.host.closingPauseEnds, 1);
  EXPECT_EQ(show.state.PauseCounter, 35000);
  EXPECT_EQ(show.host.keysReturned.size(), 1u);
  for (const std::string* argument :
       {&show.state.LetterText, &show.state.LetterPosition, &show.state.LetterColour,
        &show.state.LetterScale, &show.state.LetterAngle})
    EXPECT_EQ(*argument, "");

  // PixelOf does no bounds check, so the size must hold before the loop.
  ASSERT_EQ(closing.size(), static_cast<size_t>(kScreenPixels));
  std::array<int, 2> lineStrokes{};
  int leftmost = kScreenWidth;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t pixel = PixelOf(closing, x, y);
      if (pixel == 1) continue;
      ASSERT_EQ(pixel, 14) << x << "," << y;
      // Each line has a band of 19 rows; a yellow pixel at row 270 lies in neither and stops the
      // test.
      const bool first = y >= 236 && y <= 254;
      const bool second = y >= 286 && y <= 304;
      ASSERT_TRUE(first || second) << "stray stroke at " << x << "," << y;
      ++lineStrokes[first ? 0 : 1];
      leftmost = std::min(leftmost, x);
    }
  EXPECT_GT(lineStrokes[0], 200);
  EXPECT_GT(lineStrokes[1], 100);
  EXPECT_GE(leftmost, 20);
  EXPECT_LE(leftmost, 30);
}

}  // namespace
}  // namespace karvellon::testing
