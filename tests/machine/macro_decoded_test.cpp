// A string that "X" runs again runs from the form it was decoded into the time before. It must
// do exactly what it did when it was decoded afresh: the same pixels, pen, colour and scale, the
// same counts, watch points and steps, the same fault at the same place; and only while its
// bytes are the ones that were decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/clock.hpp"
#include "machine/fault.hpp"
#include "machine/macro.hpp"
#include "machine/surface.hpp"

namespace karvellon {
namespace {

using namespace std::string_literals;

// What one run left behind.
struct Outcome {
  std::vector<uint8_t> pixels;
  Pen pen;
  uint8_t colour = 0;
  uint8_t scale = 0;
  uint64_t commands = 0;           // of this run
  uint64_t steps = 0;              // of this run
  std::string failure;             // the fault's message, "steps" for the step limit, "watcher"
  std::vector<size_t> offsets;     // of the last stop, outermost first
  std::vector<const char*> texts;  // the strings of the last stop
  std::string innermost;
  std::vector<uint64_t> watched;  // the counts (from the run's start) the watcher saw

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "pen (" << o.pen.x << "," << o.pen.y << ") colour " << int{o.colour} << " scale "
      << int{o.scale} << " commands " << o.commands << " steps " << o.steps << " failure '"
      << o.failure << "' stop at";
  for (const size_t offset : o.offsets) *os << " " << offset;
  *os << " watched";
  for (const uint64_t w : o.watched) *os << " " << w;
}

struct WatcherStops {};

class MacroDecoded : public ::testing::Test {
 protected:
  MacroDecoded() {
    inner = "R3 D2";
    faulty = "R1 Q";
    Fresh();
  }

  // A new language, which has decoded nothing yet, with the strings of the %-names under the
  // same handles as before.
  void Fresh() {
    macro.emplace(surface);
    self = "R1";
    references = {{"%i", "X" + macro->Reference(inner)},
                  {"%e", "X" + macro->Reference(empty)},
                  {"%f", "X" + macro->Reference(faulty)},
                  {"%s", "X" + macro->Reference(self)},
                  {"%n", "X\x03\x07\x01"s}};  // a handle never given
    self += references[3].second;
  }

  // The text with each %-name replaced by a call of that string.
  std::string Expand(std::string text) const {
    for (const auto& [name, call] : references) {
      for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, 2, call);
    }
    return text;
  }

  // On a fresh surface: `before` as a run of its own, then "X" with `variable`'s reference.
  // With `steps`, the run stops after that many of its own steps; with `watchEvery`, a watcher
  // looks every that many commands and ends the run at its third look.
  // With `byReference`, the call is made by RunByReference instead of RunMacro.
  Outcome RunCalled(const std::string& variable, std::string_view before = "",
                    std::optional<uint64_t> steps = std::nullopt, uint64_t watchEvery = 0,
                    bool byReference = false) {
    surface.EnterGraphicsMode();
    macro->RunMacro(before);
    call = "X" + macro->Reference(variable);
    Outcome o;
    const uint64_t commands = macro->CommandCount();
    const uint64_t done = macro->StepCount();
    macro->StopAfterSteps(steps ? done + *steps : UINT64_MAX);
    if (watchEvery > 0) {
      macro->SetWatcher(
          [&] {
            o.watched.push_back(macro->CommandCount() - commands);
            if (o.watched.size() == 3) throw WatcherStops{};
            macro->WatchAt(macro->CommandCount() + watchEvery);
          },
          commands + watchEvery);
    }
    try {
      if (byReference)
        macro->RunByReference(variable);
      else
        macro->RunMacro(call);
    } catch (const Fault& fault) {
      o.failure = fault.message;
    } catch (const MacroLanguage::StepsDone&) {
      o.failure = "steps";
    } catch (const WatcherStops&) {
      o.failure = "watcher";
    }
    macro->SetWatcher(nullptr, UINT64_MAX);
    o.pixels.assign(surface.Pixels().begin(), surface.Pixels().end());
    o.pen = surface.PenPosition();
    o.colour = surface.CurrentColour();
    o.scale = surface.Macro().scale;
    o.commands = macro->CommandCount() - commands;
    o.steps = macro->StepCount() - done;
    for (const MacroLanguage::StopPlace& place : macro->LastStop().chain) {
      o.offsets.push_back(place.offset);
      o.texts.push_back(place.text);
    }
    o.innermost = macro->LastStop().innermost;
    return o;
  }

  VirtualClock clock;
  DrawingSurface surface{clock};
  std::optional<MacroLanguage> macro;
  std::string inner, faulty, self, empty;
  std::vector<std::pair<std::string, std::string>> references;
  std::string call;  // the run of the last RunCalled
};

struct DecodedCase {
  const char* name;
  const char* before;
  std::string text;  // %i, %e, %f, %s, %n: calls, see MacroDecoded
};

// Every command, the prefixes, turns, scales, paints and calls, and faults of the text and of
// the run: the first run decodes the string, the next two run the form kept from the first.
const DecodedCase kDecodedCases[] = {
    {"Directions", "", "U3D4L5R6E7F8G9H10"},
    {"MovesAndPrefixes", "", "C5BM100,100M+10,-20M200,200NR5BD3"},
    {"ScalesTruncate", "", "S8R4S3U5L1S255D2"},
    {"ScaleFromBefore", "S12", "R5U3"},
    {"Turns", "", "TA45R10TA-90U7A1L3A0D2"},
    {"TurnFromBefore", "TA30", "R10F3"},
    {"BlanksCaseAndSemicolons", "", " ta+ 0 r 1 0 ;d2; c 3  m 4 0 0 , 1 0 0 "},
    {"Paint", "", "C2BM300,200R20D20L20U20BF5P4,2"},
    {"PaintOffTheSurface", "", "BM700,10P4,4R3"},
    {"PaintKeepsPrefixes", "", "BM10,10BP2,9R5"},
    {"Calls", "BM50,60", "%iR2%eD3%i"},
    {"PrefixIntoACall", "", "B%iNR4"},
    {"CallOfAFaultyString", "", "R1%fD1"},
    {"SelfCallingString", "", "D1%s"},
    {"CallOfAHandleNeverGiven", "", "R2%n"},
    {"FaultOfTheText", "", "R5.5"},
    {"FaultInANumber", "", "R2C99999"},
    {"FaultOfAScale", "", "L1S0"},
    {"FaultOfATurn", "", "U1TA+ 400"},
    {"FaultOfAReference", "", "R1X\x02\x00\x00"s},
    {"FaultOfTheRun", "", "BM32767,0L1R1R1"},
    {"EmptyString", "", ""},
    {"OnlyBlanks", "BM10,20", "    "},
};

TEST_F(MacroDecoded, RunsAgainExactlyAsItsText) {
  for (const DecodedCase& c : kDecodedCases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const std::string variable = Expand(c.text);
    const Outcome text = RunCalled(variable, c.before);
    EXPECT_EQ(RunCalled(variable, c.before), text);
    EXPECT_EQ(RunCalled(variable, c.before), text);
  }
}

// Each stopped run decoded afresh in a new language, against the same stop in one that has run
// everything once already.
TEST_F(MacroDecoded, StepLimitsAndWatchersSeeTheSameCommands) {
  for (const char* text : {"C3%iBU2 NL1", "R1%e%iD2%s"}) {
    SCOPED_TRACE(text);
    Fresh();
    std::string variable = Expand(text);
    const uint64_t steps = RunCalled(variable).steps;
    auto compare = [&](std::optional<uint64_t> limit, uint64_t watchEvery) {
      Fresh();
      const Outcome first = RunCalled(variable, "", limit, watchEvery);
      Fresh();
      RunCalled(variable);
      EXPECT_EQ(RunCalled(variable, "", limit, watchEvery), first);
    };
    for (uint64_t n = 0; n <= steps + 1; ++n) {
      SCOPED_TRACE("steps " + std::to_string(n));
      compare(n, 0);
    }
    for (uint64_t every = 1; every <= 5; ++every) {
      SCOPED_TRACE("watch every " + std::to_string(every));
      compare(std::nullopt, every);
    }
  }
}

// RunByReference writes the two operations of "X" and the reference instead of decoding that
// text; the run must be the same in every way but the outer text's address, which is its own.
TEST_F(MacroDecoded, RunByReferenceRunsAsTheTextOfTheCall) {
  auto outside = [](Outcome o) {
    if (!o.texts.empty()) o.texts.front() = nullptr;
    return o;
  };
  for (const DecodedCase& c : kDecodedCases) {
    SCOPED_TRACE(c.name);
    const std::optional<uint64_t> limits[] = {std::nullopt, 0, 1, 2, 5};
    for (const std::optional<uint64_t> steps : limits) {
      for (const uint64_t watchEvery : {0, 1, 2}) {
        SCOPED_TRACE("steps " + (steps ? std::to_string(*steps) : "none") + ", watch every " +
                     std::to_string(watchEvery));
        Fresh();
        const std::string variable = Expand(c.text);
        const Outcome text = outside(RunCalled(variable, c.before, steps, watchEvery));
        Fresh();
        EXPECT_EQ(outside(RunCalled(variable, c.before, steps, watchEvery, true)), text);
      }
    }
  }
}

// The decoded form belongs to the bytes, not to the string or its handle. (The strings here
// are short enough to be held in the string object itself, so their bytes stay where they are.)
TEST_F(MacroDecoded, AStringChangedInPlaceRunsItsNewContents) {
  std::string variable = "      R5";
  RunCalled(variable);
  EXPECT_EQ(RunCalled(variable).pen, (Pen{325, 240}));
  const char* const data = variable.data();
  variable[6] = 'D';
  ASSERT_EQ(variable.data(), data);
  EXPECT_EQ(RunCalled(variable).pen, (Pen{320, 245}));
  EXPECT_EQ(RunCalled(variable).pen, (Pen{320, 245}));
  variable[7] = '7';
  EXPECT_EQ(RunCalled(variable).pen, (Pen{320, 247}));
  // Back to bytes decoded before: still the bytes that count.
  variable = "      R5";
  EXPECT_EQ(RunCalled(variable).pen, (Pen{325, 240}));
}

TEST_F(MacroDecoded, AReleasedHandleReusedByAnotherStringRunsThatString) {
  std::string variable = "      R5";
  const std::string reference = macro->Reference(variable);
  const char* const data = variable.data();
  RunCalled(variable);
  RunCalled(variable);
  // Released, and another string of the same size in the same place takes the handle.
  macro->Release(variable);
  variable = "      U5";
  ASSERT_EQ(variable.data(), data);
  ASSERT_EQ(macro->Reference(variable), reference);
  EXPECT_EQ(RunCalled(variable).pen, (Pen{320, 235}));
}

// A fault in a string run from its decoded form names the command in that string and the
// calls that led to it.
TEST_F(MacroDecoded, AFaultInADecodedStringIsPlacedInItsText) {
  std::string innermost = "D1  BM32767,0 R1";
  std::string middle = "L2    X" + macro->Reference(innermost);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const Outcome o = RunCalled(middle);
    EXPECT_EQ(o.failure, kIllegalFunctionCall);
    EXPECT_EQ(o.offsets, (std::vector<size_t>{0, 6, 14}));
    EXPECT_EQ(o.texts, (std::vector<const char*>{call.data(), middle.data(), innermost.data()}));
    EXPECT_EQ(o.innermost, innermost);
    EXPECT_EQ(o.pen, (Pen{32767, 0}));
  }
  // Its called string gone: the fault is the call's, in the decoded caller.
  macro->Release(innermost);
  const Outcome o = RunCalled(middle);
  EXPECT_EQ(o.failure, kIllegalFunctionCall);
  EXPECT_EQ(o.offsets, (std::vector<size_t>{0, 6}));
  EXPECT_EQ(o.pen, (Pen{318, 240}));
  // A called string that now has a fault of its text: ";" after a number is part of it, a
  // second one is no command.
  std::string other = "R1    ;;";
  middle = "L2    X" + macro->Reference(other);
  RunCalled(middle);
  RunCalled(middle);
  const Outcome third = RunCalled(middle);
  EXPECT_EQ(third.failure, kIllegalFunctionCall);
  EXPECT_EQ(third.offsets, (std::vector<size_t>{0, 6, 7}));
  EXPECT_EQ(third.pen, (Pen{319, 240}));
}

// Offsets are kept whole however long the string: a fault past 65,536 bytes, in a string
// called from a long one, is placed exactly, also when they run from the kept forms.
TEST_F(MacroDecoded, FaultsFarIntoLongStringsArePlacedExactly) {
  const std::string call = Expand("%f");  // "R1 Q": a fault at its offset 3
  for (const size_t size : {size_t{65'536}, size_t{70'001}, size_t{140'000}}) {
    SCOPED_TRACE(size);
    std::string variable(size - call.size() - 2, ' ');
    variable += "R4" + call;
    const Outcome first = RunCalled(variable);
    EXPECT_EQ(first.failure, kIllegalFunctionCall);
    EXPECT_EQ(first.offsets, (std::vector<size_t>{0, size - call.size(), 3}));
    EXPECT_EQ(first.pen, (Pen{325, 240}));
    EXPECT_EQ(RunCalled(variable), first);
    std::string faulty(size - 1, ' ');
    faulty += "?";
    const Outcome own = RunCalled(faulty);
    EXPECT_EQ(own.failure, kIllegalFunctionCall);
    EXPECT_EQ(own.offsets, (std::vector<size_t>{0, size - 1}));
  }
}

}  // namespace
}  // namespace karvellon
