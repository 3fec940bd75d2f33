/*
 * Checks DrawSteps against RunDraw: each picture it hands back for a step count must match a fresh
 * run of the same request with its steps set to that count. One helper walks the kept counts and
 * makes that comparison, and both tests rely on it. The first test gives it a table of requests
 * under the default bounds, the second the paint request under tight ones. The result of the uncut
 * request is checked apart, through Finished().
 */
#include "draw/draw_steps.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/screen.hpp"
#include "support/draw_request.hpp"

namespace karvellon {
namespace {

void ExpectSameSite(const DrawSite& a, const DrawSite& b) {
  EXPECT_EQ(a.field, b.field);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.character, b.character);
  EXPECT_EQ(a.inString, b.inString);
  EXPECT_EQ(a.inStringCharacter, b.inStringCharacter);
}

// Every kept step against a run of the request cut to that many steps: the picture, the counts,
// the JSON line and where the next step begins.
void ExpectEveryStepAsARunCutThere(const DrawRequest& request, const DrawSteps& steps) {
  for (uint64_t n = 0; n < steps.Kept(); ++n) {
    SCOPED_TRACE("steps " + std::to_string(n));
    DrawRequest cut = request;
    cut.steps = n;
    const DrawResult run = RunDraw(cut);
    const std::optional<DrawResult> kept = steps.At(n);
    // The fatal checks end this helper before an empty optional is read; they do not end the test
    // that called it.
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(kept->pixels == run.pixels) << "the pictures differ";
    EXPECT_EQ(DrawJson(*kept), DrawJson(run));
    EXPECT_EQ(kept->end, run.end);
    EXPECT_EQ(kept->message, run.message);
    EXPECT_EQ(kept->work, run.work);
    EXPECT_EQ(kept->steps, run.steps);
    ExpectSameSite(kept->site, run.site);
    ASSERT_EQ(kept->next.has_value(), run.next.has_value());
    if (run.next) ExpectSameSite(*kept->next, *run.next);
    // A kept count lies below the total, so there is still a step to run and its place must be
    // known.
    ASSERT_TRUE(steps.NextAt(n).has_value());
    ExpectSameSite(*steps.NextAt(n), *kept->next);
  }
  // Kept() is one past the last count At answers. The nine steps of MovesAndPrefixes give pictures
  // for 0 to 8, and At(9) is empty; a request without runs keeps none, so this is its one check
  // here.
  EXPECT_FALSE(steps.At(steps.Kept()).has_value());
}

struct Case {
  const char* name;
  DrawRequest request;
};

// The order matters: the test of the bounds takes the paint request as entry 4.
std::vector<Case> Cases() {
  DrawRequest text;
  text.runs = {"C4BM10,10R30"};
  text.withText = true;
  text.text = "KV!";
  text.position = "BM{P}";
  text.strings = {"P=300,200"};
  text.scale = "S12";
  text.angle = " 15";
  DrawRequest limit = Runs({"X{S0}"}, {"S0=X{S1}X{S1}", "S1=X{S2}X{S2}", "S2=R1L1BM+0,1"});
  limit.workLimit = 40;
  // A frame painted over twice: more changes than a checkpoint waits for.
  DrawRequest painted = Runs({"C1BM0,0R639D479L639U479", "BM5,5P2,1", "P4,1BM300,200P1,1"});
  return {
      {"MovesAndPrefixes", Runs({"C2BM100,100", "R20ND10", "  be5 u7 "})},
      {"CallsOfNamedStrings",
       Runs({"X{BOX}", "BM50,50C12X{BOX}", ""}, {"SIDE=R8", "BOX=X{SIDE}D8L8U8"})},
      {"TurnScaleAndDecodedStrings",
       Runs({"S8TA45", "X{LONG}X{LONG}", "TA-30BM-3,+7L9"}, {"LONG=R10U10L10D10E5"})},
      {"RunsThenTextAtAnAngle", text},
      {"Paint", painted},
      {"Failure", Runs({"C1BM100,100R50", "X{A}"}, {"A=D20Q5"})},
      {"WorkLimit", limit},
      {"Nothing", Runs({})},
  };
}

TEST(DrawSteps, EveryStepIsTheRequestCutToThatManySteps) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const DrawSteps steps(c.request);
    const DrawResult whole = RunDraw(c.request);
    EXPECT_EQ(DrawJson(steps.Finished()), DrawJson(whole));
    EXPECT_TRUE(steps.Finished().pixels == whole.pixels);
    EXPECT_EQ(steps.Total(), whole.steps);
    // Holds only while the default bounds leave room for every step of each case, the paints
    // included.
    EXPECT_EQ(steps.Kept(), whole.steps);
    ExpectEveryStepAsARunCutThere(c.request, steps);
  }
}

// Keeping stops at its bounds; what it kept before them is still right, and so are the
// checkpoints a long paint makes.
TEST(DrawSteps, KeepingStopsAtItsBoundsAndWhatItKeptStaysRight) {
  const DrawRequest request = Cases()[4].request;  // the paints
  const DrawSteps all(request);
  // The paint request has 14 steps, counting each B prefix as one, which leaves room for keeping
  // to stop early.
  ASSERT_GT(all.Total(), 10u);
  for (const size_t compared : {size_t{0}, size_t{2} * kScreenPixels, size_t{4} * kScreenPixels}) {
    SCOPED_TRACE("compared " + std::to_string(compared));
    const DrawSteps few(request, compared);
    EXPECT_LT(few.Kept(), all.Total());
    // The bounds limit only what is kept: the request still runs to its end.
    EXPECT_EQ(DrawJson(few.Finished()), DrawJson(all.Finished()));
    ExpectEveryStepAsARunCutThere(request, few);
  }
  // The second argument stays at its default, so that the third alone cuts the keeping short.
  const DrawSteps small(request, DrawSteps::kMostCompared, 2 * kScreenPixels);
  EXPECT_LT(small.Kept(), all.Total());
  ExpectEveryStepAsARunCutThere(request, small);
}

}  // namespace
}  // namespace karvellon
