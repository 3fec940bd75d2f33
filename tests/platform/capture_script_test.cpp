/*
 * Checks how the recorder's option texts become moments, keys and shots in a CaptureScript, and
 * how a moment is turned back into its name. AddKeyOption and AddShotOption return an error
 * message, or an empty optional when they accept the text, so EXPECT_FALSE means success here.
 * Accepted options are appended to the script in the order given; refused ones leave it as it was.
 */
#include "platform/headless/capture_script.hpp"

#include <gtest/gtest.h>

namespace karvellon {
namespace {

using Kind = Moment::Kind;

TEST(CaptureScript, ParsesEveryMomentAndRejectsTheRest) {
  const struct {
    const char* text;
    std::optional<Moment> moment;
  } cases[] = {
      {"start", Moment{Kind::Start, 0}},
      {"board", Moment{Kind::Board, 0}},
      {"marker:1", Moment{Kind::Marker, 1}},
      {"step:24", Moment{Kind::Step, 24}},
      {"step:3000000", Moment{Kind::Step, 3000000}},
      {"closing", Moment{Kind::Closing, 0}},
      {"exit", Moment{Kind::Exit, 0}},
      {"step:0", std::nullopt},
      {"step:", std::nullopt},
      {"step:2x", std::nullopt},
      {"marker:-1", std::nullopt},
      {"Board", std::nullopt},
      {"", std::nullopt},
  };
  // Optionals are compared whole, so a nullopt row passes only if the text is refused.
  for (const auto& c : cases) EXPECT_EQ(ParseMoment(c.text), c.moment) << c.text;
}

TEST(CaptureScript, KeysOnlyAtStartBoardAndSteps) {
  CaptureScript script;
  EXPECT_FALSE(AddKeyOption(script, "start=a"));
  EXPECT_FALSE(AddKeyOption(script, "board=Space"));
  EXPECT_FALSE(AddKeyOption(script, "step:3=a"));
  // Asserted rather than expected, because the lines below index into keys.
  ASSERT_EQ(script.keys.size(), 3u);
  EXPECT_EQ(script.keys[2].when, (Moment{Kind::Step, 3}));
  EXPECT_EQ(script.keys[0].key.character, 'a');
  // In turn: three moments that take no key, an empty key, an empty moment, no equals sign and an
  // unknown key name.
  for (const char* bad :
       {"closing=a", "marker:1=a", "exit=a", "board=", "=a", "board", "step:1=NoSuchKey"})
    EXPECT_TRUE(AddKeyOption(script, bad)) << bad;
  // Still three, so none of the refused options left a partial entry.
  EXPECT_EQ(script.keys.size(), 3u);
}

TEST(CaptureScript, ShotsAtEveryMomentButStart) {
  CaptureScript script;
  for (const char* good :
       {"board=b.png", "marker:1=m.png", "step:2=s.png", "closing=c.png", "exit=x.png"})
    EXPECT_FALSE(AddShotOption(script, good)) << good;
  EXPECT_EQ(script.shots[1].path, "m.png");
  // The word start is a valid moment, yet it is refused for a shot.
  for (const char* bad : {"start=s.png", "exit=", "later=x.png"})
    EXPECT_TRUE(AddShotOption(script, bad)) << bad;
  EXPECT_EQ(script.shots.size(), 5u);
}

TEST(CaptureScript, MessagesSayWhatIsAllowed) {
  CaptureScript script;
  const struct {
    bool key;
    const char* option;
    const char* message;
  } cases[] = {
      {true, "step:0=a", "--key: step:N wants a whole number N of at least 1, got 'step:0'"},
      {true, "step:99999999999=a",
       "--key: step:N wants a whole number N of at least 1, got 'step:99999999999'"},
      {true, "marker:1=a", "--key: WHEN is start, board or step:N, got 'marker:1'"},
      {true, "board=Hyper", "--key: unknown key 'Hyper'"},
      {true, "board", "--key wants WHEN=KEY, got 'board'"},
      {false, "marker:0=m.png",
       "--shot: marker:N wants a whole number N of at least 1, got 'marker:0'"},
      {false, "start=s.png",
       "--shot: WHEN is board, marker:N, step:N, closing or exit, got 'start'"},
      {false, "exit=", "--shot wants WHEN=FILE.png, got 'exit='"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> error =
        c.key ? AddKeyOption(script, c.option) : AddShotOption(script, c.option);
    // No expected message is empty, so an option accepted by mistake shows up as a mismatch.
    EXPECT_EQ(error.value_or(""), c.message);
  }
}

TEST(CaptureScript, MomentNamesReadBack) {
  // List only names ParseMoment accepts: its result is dereferenced without a check.
  for (const char* name : {"start", "board", "marker:7", "step:3000000", "closing", "exit"})
    EXPECT_EQ(MomentName(*ParseMoment(name)), name);
}

}  // namespace
}  // namespace karvellon
