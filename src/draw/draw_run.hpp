// The draw tool's run, shared by karvellon-draw and the playground page: named strings and their
// {NAME} references, one macro run per line, then optionally one line of stroke text, on a fresh
// surface in graphics mode; the pen, colour and scale it left, what stopped it and where, and
// the picture. It reads no options and writes no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/surface.hpp"

namespace karvellon {

// A run's work, in steps: one for every macro command (see MacroLanguage::CommandCount) and one
// for every kPixelsPerStep pixels written, about what they cost a machine. The whole show takes
// less than 400,000; a string calling the next one twice, forty deep, takes 10^12. The default
// limit stops that within a fraction of a second.
inline constexpr uint64_t kPixelsPerStep = 8;
inline constexpr uint64_t kDefaultWorkLimit = 20'000'000;

// The failure text of a run stopped by the work limit, in the place of a fault's message.
inline constexpr std::string_view kWorkLimitReached = "Work limit reached";

struct DrawRequest {
  std::vector<std::string> strings;  // NAME=TEXT each, in order; {NAME} works in every text
  std::vector<std::string> runs;     // one macro run each, in order
  bool withText = false;             // then one line of stroke text after the runs:
  std::string text;
  std::string position;  // macros that place it and set its colour and scale ({NAME} works)
  std::string colour;
  std::string scale;
  std::string angle = " 0";                // the turn in degrees, as text
  uint64_t workLimit = kDefaultWorkLimit;  // work up to it runs; a run that would pass it stops
  // Only the first `steps` steps of all the runs and the text together (see
  // MacroLanguage::StepCount), then the request ends as if its text ended there: the later
  // runs do not start. A failure or the work limit may still stop it sooner.
  std::optional<uint64_t> steps;
};

// The part of a request something happened in.
enum class DrawField { kNone, kString, kRun, kText, kPosition, kColour, kScale, kAngle };

struct DrawSite {
  DrawField field = DrawField::kNone;
  size_t index = 0;                 // which string or run, from 0
  std::optional<size_t> character;  // from 0, in the text as given; a {NAME} counts as its brace
  // When it stopped inside a named string called from there: which one, and where in it.
  std::optional<size_t> inString;
  std::optional<size_t> inStringCharacter;
};

enum class DrawEnd {
  kRan,         // every run (and the text) ran to its end
  kFailure,     // a fault stopped it: `message` is the fault's
  kWorkLimit,   // the work limit stopped it
  kBadRequest,  // nothing ran: a string is malformed, given twice, or a {NAME} names none
};

struct DrawResult {
  DrawEnd end = DrawEnd::kRan;
  std::string message;  // the fault's text, kWorkLimitReached, or what is wrong with the request
  DrawSite site;        // where it stopped or what is wrong
  Pen pen;
  int colour = 0;
  int scale = 0;
  uint64_t work = 0;
  uint64_t steps = 0;  // the steps that ran, the one that failed included
  // When the steps asked for ran out before the request's end: where the first step that did
  // not run begins (a stepping front end shows the command there).
  std::optional<DrawSite> next;
  std::vector<uint8_t> pixels;  // 640 x 480 attributes, row-major
};

// A run seen between two of its steps: `steps` have run and the next is about to be read, and
// everything is as a run of only those steps leaves it (the picture, pen, colour, scale and work,
// and where the next step begins). The same count may be seen again when the ends of strings
// come between two steps; the last look before the next step is the one a run of `steps` steps
// stops at.
struct DrawMoment {
  uint64_t steps = 0;
  uint64_t work = 0;
  Pen pen;
  int colour = 0;
  int scale = 0;
  DrawSite next;
  bool drew = false;  // pixels may have been written since the observer last looked
  std::span<const uint8_t> pixels;
};

// Watches one run as it goes: Seen is called once `steps` have reached the count it last asked
// for (the first time at 0), and gives the count to look at next: the same count to look again
// at the next place between two commands, a larger one to skip ahead. It never changes the run.
class DrawObserver {
 public:
  virtual ~DrawObserver() = default;
  virtual uint64_t Seen(const DrawMoment& moment) = 0;
};

DrawResult RunDraw(const DrawRequest& request, DrawObserver* observer = nullptr);

// The result as one JSON object on one line (no newline):
// {"pen":[x,y],"fraction":[fx,fy],"colour":c,"scale":s,"steps":k,"failure":null}, the failure's
// text in place of null when something stopped the run. Not for a bad request.
std::string DrawJson(const DrawResult& result);

}  // namespace karvellon
