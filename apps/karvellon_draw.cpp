// karvellon-draw: runs macro strings on a fresh surface in graphics mode, one run per argument,
// then optionally one line of stroke text, and prints where they left the pen, colour and scale as
// one JSON line; optionally writes the screen as a PNG. For people who write art and glyphs, and
// for the tests.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/pc_keys.hpp"
#include "draw/draw_export.hpp"
#include "draw/draw_run.hpp"
#include "lettering/glyphs.hpp"
#include "platform/command_line.hpp"
#include "record/atomic_file.hpp"
#include "record/png_writer.hpp"
#include "record/shown_text.hpp"

namespace {

using karvellon::Quoted;

constexpr int kRan = 0;
// A run that ended in a failure of the macro language or the stroke text.
constexpr int kRunFailed = 4;

// Shown as the help's footer. It repeats in words what main returns, so the two must change
// together.
constexpr const char* kStatuses =
    "Exit status: 0 when every run ran, 4 when a run ended in a failure (its message in\n"
    "the JSON line), 3 when a run passed the work limit, 2 for bad options, 1 when the PNG\n"
    "or the JSON line could not be written. With 0, 3 and 4 the JSON line and the PNG are\n"
    "written.";

// The characters of a text that the stroke font has no glyph for, each once, quoted and
// joined: "'é', '€'". Empty when it has them all.
std::string MissingGlyphs(std::string_view text) {
  std::vector<std::string> missing;
  while (!text.empty()) {
    const std::string_view rest = text;
    const char32_t cp = karvellon::TakeCodePoint(text);
    if (cp >= karvellon::kFirstGlyph && cp <= karvellon::kLastGlyph) continue;
    const std::string character(rest.substr(0, rest.size() - text.size()));
    if (std::find(missing.begin(), missing.end(), character) == missing.end())
      missing.push_back(character);
  }
  std::string joined;
  for (const std::string& character : missing) {
    std::string_view rest = character;
    const char32_t cp = karvellon::TakeCodePoint(rest);
    // A character that shows as itself in quotes; control bytes, broken UTF-8 and the
    // invisible formatting marks go through Quoted, which writes their bytes as \xNN.
    const bool shown = cp >= 0xA0 && cp != U'\uFFFD' && cp != U'\uFEFF' &&
                       !(cp >= 0x2000 && cp <= 0x206F) && !(cp >= 0xFFF0 && cp <= 0xFFFF);
    joined += (joined.empty() ? "" : ", ") + (shown ? "'" + character + "'" : Quoted(character));
  }
  return joined;
}

// Digits only, and no more than 64 bits hold.
std::optional<uint64_t> WholeNumber(std::string_view text) {
  // The largest 64-bit value has 20 digits, so longer text is refused unread, even when its extra
  // digits are leading zeros.
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently. After
    // 1844674407370955161 a digit 5 still passes and gives the maximum 18446744073709551615; a
    // digit 6 lowers the bound to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Part of the screen for the PNG: WxH+X+Y, wholly on the screen.
struct Area {
  // The defaults are the whole screen, which is what the PNG gets without --crop.
  int width = karvellon::kScreenWidth, height = karvellon::kScreenHeight, x = 0, y = 0;
};

// Cuts the text at the first "x" and the first two "+" signs. "100x50+10+20" has them at 3, 6 and
// 9, which gives width 100, height 50, x 10 and y 20. Stray characters stay in one of the four
// pieces, where WholeNumber refuses them.
std::optional<Area> ParseArea(std::string_view text) {
  const size_t by = text.find('x');
  const size_t plus = text.find('+');
  // Without a first "+" the second is marked missing too, so the check below needs to test only
  // this one.
  const size_t plus2 = plus == std::string_view::npos ? plus : text.find('+', plus + 1);
  // An "x" after the first "+" has to go here, since the length of the height piece, plus - by -
  // 1, would wrap around.
  if (by == std::string_view::npos || plus2 == std::string_view::npos || by > plus) {
    return std::nullopt;
  }
  const auto w = WholeNumber(text.substr(0, by));
  const auto h = WholeNumber(text.substr(by + 1, plus - by - 1));
  const auto x = WholeNumber(text.substr(plus + 1, plus2 - plus - 1));
  const auto y = WholeNumber(text.substr(plus2 + 1));
  constexpr uint64_t kWidth = karvellon::kScreenWidth, kHeight = karvellon::kScreenHeight;
  // The size is checked before it is subtracted, so the unsigned difference can't wrap, and x + w
  // is never formed, so huge numbers can't overflow it. For a width of 100, x may be 540 but not
  // 541. What passes also fits an int.
  if (!w || !h || !x || !y || *w == 0 || *h == 0 || *w > kWidth || *x > kWidth - *w ||
      *h > kHeight || *y > kHeight - *h) {
    return std::nullopt;
  }
  return Area{static_cast<int>(*w), static_cast<int>(*h), static_cast<int>(*x),
              static_cast<int>(*y)};
}

// Positions are counted from 0 inside and from 1 in messages; a site without one adds nothing.
std::string Character(std::optional<size_t> character) {
  return character ? ", character " + std::to_string(*character + 1) : "";
}

// Which argument a site is in, as the command line has it.
std::string Argument(const karvellon::DrawRequest& request, const karvellon::DrawSite& site) {
  using karvellon::DrawField;
  std::string out;
  switch (site.field) {
    case DrawField::kNone:
      // Returns at once, so no character position is added and AtArgument gives the bare message.
      return "";
    case DrawField::kString:
      out = "--string " + Quoted(request.strings[site.index]);
      break;
    case DrawField::kRun:
      // MACROs have no name to show, so they are numbered from 1 as the user counts them: index 0
      // reads "MACRO 1".
      out = "MACRO " + std::to_string(site.index + 1) + " " + Quoted(request.runs[site.index]);
      break;
    case DrawField::kText:
      out = "--text";
      break;
    case DrawField::kPosition:
      out = "--position";
      break;
    case DrawField::kColour:
      out = "--colour";
      break;
    case DrawField::kScale:
      out = "--scale";
      break;
    case DrawField::kAngle:
      out = "--angle";
      break;
  }
  out += Character(site.character);
  // The argument above is where the run came from; this adds the named string the site lies in.
  // With "BOX=R20D20" and character index 2 it appends ", in --string BOX, character 3". An entry
  // without "=" is shown whole.
  if (site.inString) {
    const std::string& option = request.strings[*site.inString];
    out +=
        ", in --string " + option.substr(0, option.find('=')) + Character(site.inStringCharacter);
  }
  return out;
}

// "ARGUMENT, character N: what", or just what when it lies in no argument.
std::string AtArgument(const karvellon::DrawRequest& request, const karvellon::DrawSite& site,
                       const std::string& what) {
  const std::string where = Argument(request, site);
  return where.empty() ? what : where + ": " + what;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace karvellon;
  CLI::App app{
      "Runs graphics macro strings on a fresh 640 x 480 surface, each MACRO one run, all on\n"
      "the same surface in order; then, with --text, draws one line of stroke text. Prints\n"
      "where the runs left the pen, colour and scale as one JSON line.",
      "karvellon-draw"};
  app.set_version_flag("--version", "karvellon-draw " KARVELLON_VERSION,
                       "print the version and exit");
  app.footer(kStatuses);
  karvellon::DrawRequest request;
  std::string pngPath;
  app.add_option("--string", request.strings,
                 "a string that {NAME} refers to, in a MACRO or another string (repeatable)")
      ->type_name("NAME=TEXT")
      ->allow_extra_args(false);  // one NAME=TEXT each time, the MACROs after it stay MACROs
  app.add_option("--png", pngPath, "write the screen as an indexed PNG")->type_name("FILE");
  std::string cropText;
  CLI::Option* cropOption =
      app.add_option("--crop", cropText, "write only this part of the screen to the PNG");
  cropOption->type_name("WxH+X+Y");
  int pngScale = 1;
  CLI::Option* pngScaleOption = app.add_option(
      "--png-scale", pngScale, "each screen pixel as N x N pixels of the PNG, 1 to 4 (default 1)");
  pngScaleOption->type_name("N")->check(WholeNumberFrom(1, kLargestExportFactor));
  CLI::Option* textOption =
      app.add_option("--text", request.text, "after the MACROs, draw TEXT in the stroke font");
  textOption->type_name("TEXT");
  app.add_option("--position", request.position,
                 "with --text: the macro M that places the text ({NAME} works)")
      ->type_name("M")
      ->needs(textOption);
  app.add_option("--colour", request.colour, "with --text: the macro M that sets its colour")
      ->type_name("M")
      ->needs(textOption);
  app.add_option("--scale", request.scale, "with --text: the macro M that sets its scale")
      ->type_name("M")
      ->needs(textOption);
  app.add_option("--angle", request.angle,
                 "with --text: the turn T in degrees, as text (default \" 0\")")
      ->type_name("T")
      ->needs(textOption);
  std::string maxWork;
  app.add_option("--max-work", maxWork,
                 "stop a run whose work passes N units, one for each macro command and one for "
                 "every " +
                     std::to_string(karvellon::kPixelsPerStep) +
                     " pixels written, status 3 (default " +
                     std::to_string(karvellon::kDefaultWorkLimit) + ")")
      ->type_name("N");
  std::string steps;
  app.add_option("--steps", steps,
                 "run only the first N steps of the MACROs and the text together (one for "
                 "each command letter), as if the text ended there")
      ->type_name("N");
  app.add_option("MACRO", request.runs, "macro strings, each run as one run")->type_name("MACRO");
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv)) return *status;
  request.withText = textOption->count() > 0;
  // The renderer draws nothing for a character without a glyph; the user hears of it.
  if (const std::string missing = request.withText ? MissingGlyphs(request.text) : "";
      !missing.empty()) {
    Complain(app, "--text: the stroke font has no glyph for " + missing +
                      " (it has ' ' to 'z'), which draw nothing");
  }
  if (app.count("--max-work") > 0) {
    const std::optional<uint64_t> limit = WholeNumber(maxWork);
    if (!limit || *limit == 0) {
      return BadOption(
          app, "--max-work must be a whole number of units, at least 1, not " + Quoted(maxWork));
    }
    request.workLimit = *limit;
  }
  if (app.count("--steps") > 0) {
    request.steps = WholeNumber(steps);
    if (!request.steps) {
      return BadOption(app,
                       "--steps must be a whole number of steps, 0 or more, not " + Quoted(steps));
    }
  }
  Area area;
  if (cropOption->count() > 0) {
    if (pngPath.empty()) return BadOption(app, "--crop needs --png");
    const std::optional<Area> parsed = ParseArea(cropText);
    if (!parsed) {
      return BadOption(app,
                       "--crop wants WxH+X+Y within the 640 x 480 screen, not " + Quoted(cropText));
    }
    area = *parsed;
  }
  if (pngScaleOption->count() > 0 && pngPath.empty())
    return BadOption(app, "--png-scale needs --png");
  if (app.count("--png") > 0) {
    if (pngPath.empty()) return BadOption(app, "--png wants a file name");
    if (const std::string error = CheckOutputPath(pngPath); !error.empty()) {
      Complain(app, error);
      return kStatusOutputFailed;
    }
  }

  RemoveTemporaryFilesOnSignals();
  const DrawResult result = RunDraw(request);
  int status = kRan;
  switch (result.end) {
    case DrawEnd::kBadRequest:
      return BadOption(app, AtArgument(request, result.site, result.message));
    case DrawEnd::kRan:
      break;
    case DrawEnd::kFailure:
      Complain(app, AtArgument(request, result.site, result.message));
      status = kRunFailed;
      break;
    case DrawEnd::kWorkLimit:
      Complain(app, AtArgument(request, result.site,
                               "stopped at the work limit of " + std::to_string(request.workLimit) +
                                   " units of work (--max-work raises it)"));
      status = kStatusLimit;
      break;
  }

  // Standard output is checked through to its close: a line lost there is an output failed.
  const std::string line = DrawJson(result) + "\n";
  const bool printed = std::fputs(line.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
  if (!printed) {
    Complain(app, std::string("standard output: ") + std::strerror(errno));
    status = kStatusOutputFailed;
  }
  if (!pngPath.empty()) {
    // The area row by row, each pixel `pngScale` times across and each row `pngScale` times down.
    std::vector<uint8_t> picture;
    picture.reserve(static_cast<size_t>(area.width) * area.height * pngScale * pngScale);
    for (int y = area.y; y < area.y + area.height; ++y) {
      const auto row = result.pixels.begin() + static_cast<ptrdiff_t>(y) * kScreenWidth + area.x;
      const size_t start = picture.size();
      for (auto pixel = row; pixel != row + area.width; ++pixel)
        picture.insert(picture.end(), pngScale, *pixel);
      for (int copy = 1; copy < pngScale; ++copy)
        picture.insert(picture.end(), picture.begin() + static_cast<ptrdiff_t>(start),
                       picture.begin() + static_cast<ptrdiff_t>(
                                             start + static_cast<size_t>(area.width) * pngScale));
    }
    AtomicFile png;
    std::string error = png.Open(pngPath);
    if (error.empty())
      error = EncodeIndexedPng(png, picture, area.width * pngScale, area.height * pngScale);
    if (error.empty()) error = png.Close();
    if (error.empty()) {
      // A signal from here on waits: the PNG goes in place and the status is the run's.
      HoldSignalsUntilExit();
      error = png.Commit();
    }
    if (!error.empty()) {
      Complain(app, error);
      status = kStatusOutputFailed;
    }
  }
  if (std::fclose(stdout) != 0 && printed) {
    Complain(app, std::string("standard output: ") + std::strerror(errno));
    status = kStatusOutputFailed;
  }
  return status;
}
