/*
 * Turns the text of --key and --shot options into entries of a CaptureScript, or into a message
 * that says what is wrong. Each option is cut at its first "=", and the left half is parsed as a
 * Moment and checked against the moments that option allows. Only then is the right half read as a
 * key or a file name. The script is appended to last, so a refused option leaves it unchanged.
 */
#include "platform/headless/capture_script.hpp"

#include <charconv>

#include "platform/headless/key_names.hpp"
#include "record/shown_text.hpp"

namespace karvellon {

namespace {

// The whole text must be a number: "12" gives 12, while "", "+3", "3x", "0" and a value too large
// for int give nothing.
std::optional<int> ParseStep(std::string_view digits) {
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1) return std::nullopt;
  return value;
}

// Both views point into the option's own text, which must outlive them.
struct Split {
  std::string_view when;
  std::string_view value;
};

std::optional<Split> SplitOption(std::string_view option) {
  const size_t eq = option.find('=');
  // An empty half is refused. Cutting at the first "=" lets the value hold more of them:
  // "step:3==" gives "step:3" and "=".
  if (eq == std::string_view::npos || eq == 0 || eq + 1 == option.size()) return std::nullopt;
  return Split{option.substr(0, eq), option.substr(eq + 1)};
}

// Why WHEN is not one of the moments `allowed`: a step number below 1 is told as such.
std::string BadMoment(std::string_view option, std::string_view when, std::string_view allowed) {
  for (const std::string_view prefix : {"marker:", "step:"})
    if (when.starts_with(prefix))
      return std::string(option) + ": " + std::string(prefix) +
             "N wants a whole number N of at least 1, got " + Quoted(when);
  return std::string(option) + ": WHEN is " + std::string(allowed) + ", got " + Quoted(when);
}

}  // namespace

std::string MomentName(const Moment& moment) {
  switch (moment.kind) {
    case Moment::Kind::Start:
      return "start";
    case Moment::Kind::Board:
      return "board";
    case Moment::Kind::Marker:
      return "marker:" + std::to_string(moment.step);
    case Moment::Kind::Step:
      return "step:" + std::to_string(moment.step);
    case Moment::Kind::Closing:
      return "closing";
    case Moment::Kind::Exit:
      return "exit";
  }
  return {};
}

std::optional<Moment> ParseMoment(std::string_view text) {
  if (text == "start") return Moment{Moment::Kind::Start, 0};
  if (text == "board") return Moment{Moment::Kind::Board, 0};
  if (text == "closing") return Moment{Moment::Kind::Closing, 0};
  if (text == "exit") return Moment{Moment::Kind::Exit, 0};
  // The colon belongs to the prefix, so a bare "step" matches neither and is refused.
  for (const auto& [prefix, kind] : {std::pair{std::string_view("marker:"), Moment::Kind::Marker},
                                     std::pair{std::string_view("step:"), Moment::Kind::Step}}) {
    if (text.starts_with(prefix)) {
      const std::optional<int> step = ParseStep(text.substr(prefix.size()));
      if (!step) return std::nullopt;
      return Moment{kind, *step};
    }
  }
  return std::nullopt;
}

std::optional<std::string> AddKeyOption(CaptureScript& script, std::string_view option) {
  const std::optional<Split> split = SplitOption(option);
  if (!split) return "--key wants WHEN=KEY, got " + Quoted(option);
  const std::optional<Moment> when = ParseMoment(split->when);
  const bool allowed =
      when && (when->kind == Moment::Kind::Start || when->kind == Moment::Kind::Board ||
               when->kind == Moment::Kind::Step);
  if (!allowed) {
    // Only a bad step number gets the advice about N; "marker:0" is told the list, since no marker
    // is allowed here.
    if (!when && split->when.starts_with("step:"))
      return BadMoment("--key", split->when, "start, board or step:N");
    return "--key: WHEN is start, board or step:N, got " + Quoted(split->when);
  }
  const std::optional<KeyPress> key = ParseKeyName(split->value);
  if (!key) return "--key: unknown key " + Quoted(split->value);
  // Keys of one moment are typed in the order added here.
  script.keys.push_back(ScriptedKey{*when, *key});
  return std::nullopt;
}

std::optional<std::string> AddShotOption(CaptureScript& script, std::string_view option) {
  const std::optional<Split> split = SplitOption(option);
  if (!split) return "--shot wants WHEN=FILE.png, got " + Quoted(option);
  const std::optional<Moment> when = ParseMoment(split->when);
  // "start" parses but is refused; BadMoment finds neither prefix in it and names the allowed
  // moments.
  if (!when || when->kind == Moment::Kind::Start)
    return BadMoment("--shot", split->when, "board, marker:N, step:N, closing or exit");
  script.shots.push_back(Shot{*when, OutputPath(split->value)});
  return std::nullopt;
}

std::string OutputPath(std::string_view name) {
  return name == "-" ? std::string("/dev/stdout") : std::string(name);
}

}  // namespace karvellon
