#include "draw/draw_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/host.hpp"
#include "core/pc_keys.hpp"
#include "lettering/glyphs.hpp"
#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "support/draw_request.hpp"
#include "title/board_fixture.hpp"

namespace karvellon {
namespace {

DrawRequest Text(std::string text, std::string position, std::string scale = "",
                 std::string angle = " 0") {
  DrawRequest request;
  request.withText = true;
  request.text = std::move(text);
  request.position = std::move(position);
  request.scale = std::move(scale);
  request.angle = std::move(angle);
  return request;
}

// Each string calls the next one twice, `depth` deep; the last one is `leaf`.
DrawRequest FanOut(int depth, const std::string& leaf) {
  DrawRequest request;
  for (int i = 0; i < depth; ++i) {
    const std::string next = "{S" + std::to_string(i + 1) + "}";
    request.strings.push_back("S" + std::to_string(i) + "=X" + next + "X" + next);
  }
  request.strings.push_back("S" + std::to_string(depth) + "=" + leaf);
  request.runs = {"X{S0}"};
  return request;
}

TEST(DrawRun, ThePenColourAndScaleOfTheRunsMakeTheJsonLine) {
  const DrawResult result = RunDraw(Runs({"S2C9", "BM100,100", "M+8,-20"}));
  EXPECT_EQ(result.end, DrawEnd::kRan);
  EXPECT_EQ(
      DrawJson(result),
      R"({"pen":[104,90],"fraction":[128,128],"colour":9,"scale":2,"steps":5,"failure":null})");
  // The line drawn at scale 2 in colour 9: from (100,100) to (104,90).
  EXPECT_EQ(result.pixels[100 * kScreenWidth + 100], 9);
  EXPECT_EQ(result.pixels[90 * kScreenWidth + 104], 9);
  EXPECT_EQ(result.pixels[0], 0);
}

TEST(DrawRun, AFailureStopsTheRunsAndItsTextEscapesInJson) {
  DrawResult result = RunDraw(Runs({"R5.5", "R100"}));
  EXPECT_EQ(result.end, DrawEnd::kFailure);
  EXPECT_EQ(DrawJson(result),
            R"({"pen":[325,240],"fraction":[128,128],"colour":15,"scale":0,"steps":2,)"
            R"("failure":"Illegal function call"})");
  result.message = "a \"quoted\\\" \x01";
  EXPECT_EQ(DrawJson(result).substr(DrawJson(result).find("\"failure\"")),
            R"("failure":"a \"quoted\\\" \u0001"})");
}

// Where a run stopped, as the page and the tool point at it.
struct SiteCase {
  const char* name;
  DrawRequest request;
  std::string message;
  DrawField field;
  size_t index;
  std::optional<size_t> character;
  std::optional<size_t> inString = std::nullopt;
  std::optional<size_t> inStringCharacter = std::nullopt;
};

// A case shows as its name, in test names and failures alike.
void PrintTo(const SiteCase& c, std::ostream* os) {
  *os << c.name;
}

class DrawSiteTest : public ::testing::TestWithParam<SiteCase> {};

TEST_P(DrawSiteTest, PointsAtTheArgumentAndCharacter) {
  const SiteCase& c = GetParam();
  const DrawResult result = RunDraw(c.request);
  EXPECT_EQ(result.message, c.message);
  EXPECT_EQ(result.site.field, c.field);
  EXPECT_EQ(result.site.index, c.index);
  EXPECT_EQ(result.site.character, c.character);
  EXPECT_EQ(result.site.inString, c.inString);
  EXPECT_EQ(result.site.inStringCharacter, c.inStringCharacter);
}

const SiteCase kSiteCases[] = {
    {"CommandInTheSecondRun", Runs({"R5", "BM1,1  R5.5"}), "Illegal function call", DrawField::kRun,
     1, 9},
    {"NumberTooLarge", Runs({"U40000"}), "Illegal function call", DrawField::kRun, 0, 0},
    {"MoveOffTheRange", Runs({"BM32000,0R800"}), "Illegal function call", DrawField::kRun, 0, 9},
    {"TypeCodeOfAnX",
     Runs({"R1X\x02"
           "AB"}),
     "Type mismatch", DrawField::kRun, 0, 2},
    // The run points at its "X"; the string it called at the failing command, counted in
    // NAME=TEXT as given.
    {"InsideACalledString", Runs({"R1 X{BOX}", "R1"}, {"OK=R1", "BOX=R2D3X{OK}C"}),
     "Illegal function call", DrawField::kRun, 0, 3, 1, 13},
    {"StringCallingItself", Runs({"X{SELF}"}, {"SELF=R1X{SELF}"}), "Out of stack space",
     DrawField::kRun, 0, 0, 0, 7},
    {"TextTooLong", Text(std::string(256, 'H'), "BM10,10"), "Subscript out of range",
     DrawField::kText, 0, 255},
    {"EmptyAngle", Text("HI", "BM10,10", "", ""), "Illegal function call", DrawField::kAngle, 0, 0},
    {"AngleOutOfRange", Text("HI", "BM10,10", "", " 400"), "Illegal function call",
     DrawField::kAngle, 0, 0},
    {"PositionMacro", Text("HI", "BM10,10R5.5"), "Illegal function call", DrawField::kPosition, 0,
     9},
    {"ScaleMacro", Text("HI", "BM10,10", "S0"), "Illegal function call", DrawField::kScale, 0, 0},
    // At scale 255 the second character's glyph moves the pen past the 16-bit range.
    {"GlyphOfTheText", Text("HIM", "BM31500,100", "S255"), "Illegal function call",
     DrawField::kText, 0, 1},
    {"UnknownName", Runs({"R1", "R2X{NONE}"}, {"A=R1"}), "no string is named NONE", DrawField::kRun,
     1, 3},
    {"UnknownNameInAString", Runs({"R1"}, {"A=R1", "B=X{A}X{Z}"}), "no string is named Z",
     DrawField::kString, 1, 7},
    {"NoEquals", Runs({"R1"}, {"A=R1", "B"}), "wants NAME=TEXT", DrawField::kString, 1,
     std::nullopt},
    {"NoName", Runs({"R1"}, {"=R1"}), "wants a NAME before the =", DrawField::kString, 0,
     std::nullopt},
    {"NameTwice", Runs({"R1"}, {"A=R1", "A=R2"}), "the name A is given twice", DrawField::kString,
     1, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, DrawSiteTest, ::testing::ValuesIn(kSiteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawRun, ABadRequestRunsNothing) {
  const DrawResult result = RunDraw(Runs({"C4R9", "X{NONE}"}));
  EXPECT_EQ(result.end, DrawEnd::kBadRequest);
  EXPECT_TRUE(result.pixels.empty());
}

TEST(DrawRun, TheStringPastTheLastHandleIsOutOfMemoryNotACrash) {
  DrawRequest request = Runs({"R1"});
  for (int i = 0; i <= 65536; ++i) request.strings.push_back("N" + std::to_string(i) + "=R1");
  const DrawResult result = RunDraw(request);
  EXPECT_EQ(result.end, DrawEnd::kFailure);
  EXPECT_EQ(result.message, kOutOfMemory);
  EXPECT_EQ(result.site.field, DrawField::kString);
  EXPECT_EQ(result.site.index, 65536u);
  EXPECT_EQ(result.pen, Pen{});  // no run ran
}

TEST(DrawRun, TheWorkLimitStopsAFanOutWherePicturesOfTheSameStringsFinish) {
  // 2^41 calls: hours of work without the limit.
  DrawRequest request = FanOut(40, "R1L1");
  request.workLimit = 200'000;
  const DrawResult stopped = RunDraw(request);
  EXPECT_EQ(stopped.end, DrawEnd::kWorkLimit);
  EXPECT_EQ(stopped.message, kWorkLimitReached);
  EXPECT_GT(stopped.work, request.workLimit);
  // Looked at every few commands: a step of a fan-out is a call or two one-pixel strokes.
  EXPECT_LT(stopped.work, request.workLimit + 1'000);
  EXPECT_EQ(stopped.site.field, DrawField::kRun);
  EXPECT_EQ(stopped.site.character, 0u);
  ASSERT_TRUE(stopped.site.inString.has_value());
  EXPECT_NE(DrawJson(stopped).find(R"("failure":"Work limit reached")"), std::string::npos);
  // The same result every time: where it stops depends on the work alone.
  EXPECT_EQ(DrawJson(RunDraw(request)), DrawJson(stopped));
  EXPECT_EQ(RunDraw(request).work, stopped.work);

  // Ten deep finishes, and takes its work: 2^11 calls and ends, 2^10 strokes of two pixels.
  DrawRequest small = FanOut(10, "R1L1");
  const DrawResult finished = RunDraw(small);
  ASSERT_EQ(finished.end, DrawEnd::kRan);
  small.workLimit = finished.work / 2;
  EXPECT_EQ(RunDraw(small).end, DrawEnd::kWorkLimit);
  small.workLimit = finished.work + 1;
  EXPECT_EQ(RunDraw(small).end, DrawEnd::kRan);
}

// The limit's edge: work that comes to the limit runs, one unit more stops. A command counts
// one, the end of every string one, and every 8 pixels one.
TEST(DrawRun, WorkUpToTheLimitRunsAndOnlyWorkPastItStops) {
  struct Case {
    const char* name;
    DrawRequest request;
    uint64_t work;
  };
  const Case cases[] = {
      {"NothingToRun", Runs({""}), 1},              // the end of the empty run
      {"OneShortStroke", Runs({"R1"}), 2},          // R1 and its end; 2 pixels are no unit
      {"StrokeOfEightPixels", Runs({"R7"}), 3},     // R7, its end and one unit of pixels
      {"StrokeOfSixteenPixels", Runs({"R15"}), 4},  // ends on the last command's pixels
      {"TwoRunsAndACall", Runs({"R1", "X{A}"}, {"A=U1"}), 6},  // R1, end; X, U1, two ends
      // Ten commands and the end; the box's four sides of 10 pixels and its 8 x 8 inside.
      {"PaintAtTheEnd", Runs({"C1BM9,9R9D9L9U9BF1P2,1"}), 11 + (40 + 64) / 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawRequest request = c.request;
    const DrawResult unlimited = RunDraw(request);
    ASSERT_EQ(unlimited.end, DrawEnd::kRan);
    EXPECT_EQ(unlimited.work, c.work);
    request.workLimit = c.work;
    const DrawResult atTheLimit = RunDraw(request);
    EXPECT_EQ(atTheLimit.end, DrawEnd::kRan);
    EXPECT_EQ(atTheLimit.pixels, unlimited.pixels);
    EXPECT_EQ(DrawJson(atTheLimit), DrawJson(unlimited));
    request.workLimit = c.work - 1;
    if (request.workLimit == 0) continue;  // no limit of 0: the tool refuses it
    const DrawResult past = RunDraw(request);
    EXPECT_EQ(past.end, DrawEnd::kWorkLimit);
    EXPECT_EQ(past.message, kWorkLimitReached);
    EXPECT_GT(past.work, request.workLimit);
  }
}

TEST(DrawRun, PixelsCountAsWorkToo) {
  // Two whole-screen paints a call: few commands, many pixels.
  DrawRequest request = FanOut(30, "P1,3P2,3");
  constexpr uint64_t kScreenSteps = kScreenPixels / kPixelsPerStep;
  request.workLimit = 10 * kScreenSteps;
  const DrawResult stopped = RunDraw(request);
  EXPECT_EQ(stopped.end, DrawEnd::kWorkLimit);
  EXPECT_LT(stopped.work, request.workLimit + 70 * kScreenSteps);
}

// Command letters of a text without references, counted by hand's rule: every letter begins
// one, but for the "A" of "TA".
uint64_t Letters(std::string_view macro) {
  uint64_t letters = 0;
  char previous = 0;
  for (char c : macro) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'Z' && !(c == 'A' && previous == 'T')) ++letters;
    if (c != ' ') previous = c;
  }
  return letters;
}

// The steps of a stroke text: its turn, colour, scale and position macros and its glyphs, each
// run through a call whose "X" is a step of its own.
uint64_t TextSteps(const DrawRequest& request) {
  QuietHost host;
  Machine machine(host);
  GlyphTable glyphs;
  InstallGlyphs(machine, glyphs);
  uint64_t steps = 5 + Letters("TA+" + request.angle) + Letters(request.colour) +
                   Letters(request.scale) + Letters(request.position);
  for (const char c : request.text) steps += Letters(glyphs[static_cast<unsigned char>(c)]);
  return steps;
}

// Requests without paint, so that every step's picture is the finished one with the later
// strokes missing; and how many steps the whole request takes.
struct SteppedCase {
  const char* name;
  DrawRequest request;
  uint64_t steps;
};

std::vector<SteppedCase> SteppedCases() {
  std::vector<SteppedCase> cases = {
      // C2, B, M; R20, N, D10; B, E5, U7.
      {"MovesAndPrefixes", Runs({"C2BM100,100", "R20ND10", "  be5 u7 "}), 9},
      // X, X, R8, D8, L8, U8; B, M, C12, X, X and the same four sides.
      {"CallsOfNamedStrings",
       Runs({"X{BOX}", "BM50,50C12X{BOX}"}, {"SIDE=R8", "BOX=X{SIDE}D8L8U8"}), 15},
      {"TurnAndScale", Runs({"S8TA45", "R10U10", "", "TA-30BM-3,+7L9"}), 8},
      {"RunsThenText", Runs({"C4BM10,10R30"}), 0},
      {"TextAtAnAngle", Text("KV!", "BM300,200", "S12", " 15"), 0},
  };
  cases[3].request.withText = true;
  cases[3].request.text = "Hi";
  cases[3].request.position = "BM40,100";
  cases[3].request.colour = "C10";
  cases[3].steps = 4 + TextSteps(cases[3].request);
  cases[4].steps = TextSteps(cases[4].request);
  return cases;
}

TEST(DrawRunSteps, EveryCountDrawsTheFinishedPictureUpToItsStep) {
  for (const SteppedCase& c : SteppedCases()) {
    SCOPED_TRACE(c.name);
    const DrawResult full = RunDraw(c.request);
    ASSERT_EQ(full.end, DrawEnd::kRan) << full.message;
    EXPECT_EQ(full.steps, c.steps);
    DrawRequest request = c.request;
    std::vector<uint8_t> before(kScreenPixels, kBackground);
    for (uint64_t n = 0; n <= c.steps + 1; ++n) {
      SCOPED_TRACE("steps " + std::to_string(n));
      request.steps = n;
      const DrawResult stepped = RunDraw(request);
      ASSERT_EQ(stepped.end, DrawEnd::kRan) << stepped.message;
      EXPECT_EQ(stepped.steps, std::min(n, c.steps));
      EXPECT_NE(DrawJson(stepped).find(",\"steps\":" + std::to_string(stepped.steps) +
                                       ",\"failure\":null}"),
                std::string::npos);
      size_t strayPixels = 0, lostPixels = 0;
      for (size_t i = 0; i < kScreenPixels; ++i) {
        const uint8_t pixel = stepped.pixels[i];
        if (pixel != kBackground && pixel != full.pixels[i]) ++strayPixels;
        if (before[i] != kBackground && pixel != before[i]) ++lostPixels;
      }
      EXPECT_EQ(strayPixels, 0u) << "pixels the finished picture does not have";
      EXPECT_EQ(lostPixels, 0u) << "pixels an earlier step drew and this one lacks";
      if (n >= c.steps) {
        EXPECT_EQ(stepped.pixels, full.pixels);
        EXPECT_EQ(DrawJson(stepped), DrawJson(full));
      }
      before = stepped.pixels;
    }
  }
}

TEST(DrawRunSteps, TheLastStepsOfAFinishedPictureAreItsLastStrokes) {
  // The pen after each step of a box: prefixes and the call move nothing.
  const DrawRequest box = Runs({"BM10,20", "X{BOX}"}, {"BOX=R5D6NL2"});
  const Pen pens[] = {{320, 240}, {320, 240}, {10, 20}, {10, 20},
                      {15, 20},   {15, 26},   {15, 26}, {15, 26}};
  for (uint64_t n = 0; n < std::size(pens); ++n) {
    DrawRequest request = box;
    request.steps = n;
    EXPECT_EQ(RunDraw(request).pen, pens[n]) << "steps " << n;
  }
}

// A failure within the steps asked for is reported as without them, counted as a step; the
// work limit still applies.
TEST(DrawRunSteps, AFailureOrTheWorkLimitWithinTheStepsStopsTheRequest) {
  struct Case {
    const char* name;
    DrawRequest request;
    uint64_t failsAt;  // the step that fails
  };
  const Case cases[] = {
      {"SecondRun", Runs({"R5", "R5.5", "R9"}), 3},  // R5, R5 and the "." that no command is
      {"CalledString", Runs({"X{A}"}, {"A=U2C"}), 3},
      // Outside any macro: the renderer's table of codes is full after the turn's two steps.
      {"TextTooLong", Text(std::string(256, 'H'), "BM10,10"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawResult full = RunDraw(c.request);
    ASSERT_EQ(full.end, DrawEnd::kFailure);
    EXPECT_EQ(full.steps, c.failsAt);
    DrawRequest request = c.request;
    for (uint64_t n = 0; n <= c.failsAt + 1; ++n) {
      request.steps = n;
      const DrawResult stepped = RunDraw(request);
      EXPECT_EQ(stepped.end, n < c.failsAt ? DrawEnd::kRan : DrawEnd::kFailure) << n;
      EXPECT_EQ(stepped.steps, std::min(n, c.failsAt)) << n;
      if (n >= c.failsAt) {
        EXPECT_EQ(DrawJson(stepped), DrawJson(full));
        EXPECT_EQ(stepped.site.character, full.site.character);
      }
    }
  }

  DrawRequest request = FanOut(40, "R1L1");
  request.workLimit = 5'000;
  request.steps = 1'000;
  const DrawResult few = RunDraw(request);
  EXPECT_EQ(few.end, DrawEnd::kRan);
  EXPECT_EQ(few.steps, 1'000u);
  request.steps = 1'000'000;
  const DrawResult many = RunDraw(request);
  EXPECT_EQ(many.end, DrawEnd::kWorkLimit);
  EXPECT_LT(many.steps, 5'000u);
  EXPECT_GT(many.steps, few.steps);
}

// The default limit is far above what real pictures take: the whole show (its virtual time
// counted as pixels, an upper bound, plus its commands) and the stroke font's every glyph.
TEST(DrawRun, RealPicturesStayFarBelowTheDefaultWorkLimit) {
  using testing::MomentHost;
  MomentHost host;
  Machine machine(host);
  SharedState state;
  host.atStep = [&](int step) {
    if (step == 24) host.Type(kSpaceKey);
  };
  EXPECT_THROW(RunTitleSequence(machine, state), ProgramExit);
  const uint64_t showWork =
      machine.Macro().CommandCount() +
      static_cast<uint64_t>(machine.Clock().Now() / (kCosts.pixel * kPixelsPerStep));
  RecordProperty("show_work", std::to_string(showWork));
  RecordProperty("show_commands", std::to_string(machine.Macro().CommandCount()));
  EXPECT_LT(showWork * 40, kDefaultWorkLimit);

  std::string everyGlyph;
  for (int c = 32; c <= 122; ++c) everyGlyph += static_cast<char>(c);
  for (const char* scale : {"S2", "S6", "S24"}) {
    const DrawResult chart = RunDraw(Text(everyGlyph, "BM0,300", scale));
    EXPECT_EQ(chart.end, DrawEnd::kRan) << chart.message;
    RecordProperty(std::string("glyph_chart_work_") + scale, std::to_string(chart.work));
    EXPECT_LT(chart.work * 1000, kDefaultWorkLimit);
  }
}

// Where the first step that did not run begins: in the run, in a string it called, or in the
// stroke text's macros; none once every step has run.
TEST(DrawRunSteps, TheNextStepIsPlacedWhereItBegins) {
  struct Case {
    DrawRequest request;
    uint64_t steps;
    std::optional<DrawSite> next;
  };
  auto at = [](DrawField field, size_t index, std::optional<size_t> character,
               std::optional<size_t> inString = std::nullopt,
               std::optional<size_t> inStringCharacter = std::nullopt) {
    DrawSite site;
    site.field = field;
    site.index = index;
    site.character = character;
    site.inString = inString;
    site.inStringCharacter = inStringCharacter;
    return site;
  };
  DrawRequest text = Text("HI", "BM10,10", "S8");
  text.runs = {"R5"};
  const Case cases[] = {
      {Runs({"C4BM10,10R20"}), 0, at(DrawField::kRun, 0, 0)},
      {Runs({"C4BM10,10R20"}), 2, at(DrawField::kRun, 0, 3)},   // the M after the B
      {Runs({"C4BM10,10R20"}), 3, at(DrawField::kRun, 0, 9)},   // R20
      {Runs({"C4BM10,10R20"}), 4, std::nullopt},                // all four ran
      {Runs({"R1", "D2 ; L3"}), 1, at(DrawField::kRun, 1, 0)},  // the next run's first
      {Runs({"R1", "D2 ; L3"}), 2, at(DrawField::kRun, 1, 5)},
      // Inside X{A}: the call's X in the run, and the command's own character in A.
      {Runs({"U1X{A}", "R2"}, {"A=D3L4"}), 1, at(DrawField::kRun, 0, 2)},
      {Runs({"U1X{A}", "R2"}, {"A=D3L4"}), 3, at(DrawField::kRun, 0, 2, 0, 4)},
      {Runs({"U1X{A}", "R2"}, {"A=D3L4"}), 4, at(DrawField::kRun, 1, 0)},
      // The text's position macro after the runs.
      {text, 1, at(DrawField::kText, 0, std::nullopt)},
  };
  for (const Case& c : cases) {
    DrawRequest request = c.request;
    request.steps = c.steps;
    const DrawResult result = RunDraw(request);
    SCOPED_TRACE(request.runs.empty() ? std::string() : request.runs.front());
    SCOPED_TRACE("steps " + std::to_string(c.steps));
    EXPECT_EQ(result.end, DrawEnd::kRan);
    ASSERT_EQ(result.next.has_value(), c.next.has_value());
    if (!c.next) continue;
    EXPECT_EQ(result.next->field, c.next->field);
    EXPECT_EQ(result.next->index, c.next->index);
    EXPECT_EQ(result.next->character, c.next->character);
    EXPECT_EQ(result.next->inString, c.next->inString);
    EXPECT_EQ(result.next->inStringCharacter, c.next->inStringCharacter);
  }
}

}  // namespace
}  // namespace karvellon
