// karvellon-draw: runs macro strings on a fresh surface in graphics mode, one run per argument,
// then optionally one line of stroke text, and prints where they left the pen, colour and scale as
// one JSON line; optionally writes the screen as a PNG. For people who write art and glyphs, and
// for the tests.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "draw/draw_run.hpp"
#include "platform/png_writer.hpp"

namespace {

constexpr int kRan = 0;
constexpr int kOutputFailed = 1;
constexpr int kBadOptions = 2;
constexpr int kWorkLimit = 3;
constexpr int kRunFailed = 4;

constexpr const char* kStatuses =
    "Exit status: 0 when every run ran, 4 when a run ended in a failure (its message in the\n"
    "JSON line), 3 when a run passed the work limit, 2 for bad options, 1 when the PNG or the\n"
    "JSON line could not be written. The JSON line and the PNG are written in every case but 2.";

// An argument as a message shows it: quoted, shortened, with unprintable bytes as \xNN.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string out = "'";
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kShown) out += "...";
  return out + "'";
}

// Digits only, and no more than 64 bits hold.
std::optional<uint64_t> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string Character(std::optional<size_t> character) {
  return character ? ", character " + std::to_string(*character + 1) : "";
}

// Which argument a site is in, as the command line has it.
std::string Argument(const karvellon::DrawRequest& request, const karvellon::DrawSite& site) {
  using karvellon::DrawField;
  std::string out;
  switch (site.field) {
    case DrawField::kNone:
      return "";
    case DrawField::kString:
      out = "--string " + Quoted(request.strings[site.index]);
      break;
    case DrawField::kRun:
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
  if (site.inString) {
    const std::string& option = request.strings[*site.inString];
    out += ", in --string " + option.substr(0, option.find('=')) + Character(site.inStringCharacter);
  }
  return out;
}

void Report(const karvellon::DrawRequest& request, const karvellon::DrawSite& site,
            const std::string& what) {
  const std::string where = Argument(request, site);
  std::fprintf(stderr, "karvellon-draw: %s%s%s\n", where.c_str(), where.empty() ? "" : ": ",
               what.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs graphics macro strings on a fresh 640 x 480 surface.", "karvellon-draw"};
  app.footer(kStatuses);
  karvellon::DrawRequest request;
  std::string pngPath;
  app.add_option("--string", request.strings,
                 "NAME=TEXT: a string that {NAME} refers to, in a MACRO or another string")
      ->allow_extra_args(false);  // one NAME=TEXT each time, the MACROs after it stay MACROs
  app.add_option("--png", pngPath, "write the screen as an indexed PNG");
  CLI::Option* textOption =
      app.add_option("--text", request.text, "after the MACROs, draw TEXT in the stroke font");
  app.add_option("--position", request.position,
                 "M: the macro that places the text ({NAME} works)")
      ->needs(textOption);
  app.add_option("--colour", request.colour, "M: the macro that sets its colour")
      ->needs(textOption);
  app.add_option("--scale", request.scale, "M: the macro that sets its scale")->needs(textOption);
  app.add_option("--angle", request.angle, "T: the turn in degrees, as text (default \" 0\")")
      ->needs(textOption);
  std::string maxWork;
  app.add_option("--max-work", maxWork,
                 "N: stop a run after N steps of work, one for each macro command and one for "
                 "every " +
                     std::to_string(karvellon::kPixelsPerStep) + " pixels written (default " +
                     std::to_string(karvellon::kDefaultWorkLimit) + "), exit status 3");
  app.add_option("MACRO", request.runs, "macro strings, each run as one run");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kBadOptions;
  }
  request.withText = textOption->count() > 0;
  if (app.count("--max-work") > 0) {
    const std::optional<uint64_t> limit = WholeNumber(maxWork);
    if (!limit || *limit == 0) {
      std::fprintf(stderr,
                   "karvellon-draw: --max-work wants a whole number of steps, at least 1; got "
                   "%s\nRun with --help for more information.\n",
                   Quoted(maxWork).c_str());
      return kBadOptions;
    }
    request.workLimit = *limit;
  }

  const karvellon::DrawResult result = karvellon::RunDraw(request);
  int status = kRan;
  switch (result.end) {
    case karvellon::DrawEnd::kBadRequest:
      Report(request, result.site, result.message);
      return kBadOptions;
    case karvellon::DrawEnd::kRan:
      break;
    case karvellon::DrawEnd::kFailure:
      Report(request, result.site, result.message);
      status = kRunFailed;
      break;
    case karvellon::DrawEnd::kWorkLimit:
      Report(request, result.site,
             "stopped at the work limit of " + std::to_string(request.workLimit) +
                 " steps (--max-work raises it)");
      status = kWorkLimit;
      break;
  }

  // Standard output is checked through to its close: a line lost there is an output failed.
  const std::string line = karvellon::DrawJson(result) + "\n";
  bool printed = std::fputs(line.c_str(), stdout) != EOF && std::fflush(stdout) == 0;
  if (!printed) {
    std::fprintf(stderr, "karvellon-draw: standard output: %s\n", std::strerror(errno));
    status = kOutputFailed;
  }
  if (!pngPath.empty()) {
    const std::string error = karvellon::WriteIndexedPng(pngPath, result.pixels,
                                                         karvellon::kScreenWidth,
                                                         karvellon::kScreenHeight);
    if (!error.empty()) {
      std::fprintf(stderr, "karvellon-draw: %s: %s\n", pngPath.c_str(), error.c_str());
      status = kOutputFailed;
    }
  }
  if (std::fclose(stdout) != 0 && printed) {
    std::fprintf(stderr, "karvellon-draw: standard output: %s\n", std::strerror(errno));
    status = kOutputFailed;
  }
  return status;
}
