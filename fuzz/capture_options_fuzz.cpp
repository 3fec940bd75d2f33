// The recorder's option reading on arbitrary bytes, split at NUL bytes into arguments. Each
// argument is read as a --key and a --shot value, a moment and a key name; all of them together
// as a command line of the recorder's shape through the option reader the programs share.
// What is accepted must mean what it says; what is refused must say why.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.hpp"
#include "platform/headless/capture_script.hpp"
#include "platform/headless/key_names.hpp"

namespace {

using namespace karvellon;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool KeyMoment(const Moment& when) {
  return when.kind == Moment::Kind::Start || when.kind == Moment::Kind::Board ||
         when.kind == Moment::Kind::Step;
}

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

void OneArgument(std::string_view arg) {
  // A moment read back from its own name is the same moment.
  if (const std::optional<Moment> moment = ParseMoment(arg)) {
    Check(moment->step >= 0);
    Check(ParseMoment(MomentName(*moment)) == moment);
  }

  // Key names are read without regard to case; single characters are themselves.
  const std::optional<KeyPress> key = ParseKeyName(arg);
  if (arg.size() > 1) Check(ParseKeyName(Lowercase(arg)) == key);
  if (key && arg.size() == 1 && key->character != 0) Check(key->character == uint8_t(arg[0]));

  const size_t eq = arg.find('=');
  CaptureScript script;
  if (const std::optional<std::string> error = AddKeyOption(script, arg)) {
    Check(!error->empty() && script.keys.empty());
  } else {
    Check(script.keys.size() == 1 && eq != std::string_view::npos);
    Check(KeyMoment(script.keys[0].when));
    Check(ParseMoment(arg.substr(0, eq)) == script.keys[0].when);
    Check(ParseKeyName(arg.substr(eq + 1)) == script.keys[0].key);
  }
  if (const std::optional<std::string> error = AddShotOption(script, arg)) {
    Check(!error->empty() && script.shots.empty());
  } else {
    Check(script.shots.size() == 1 && eq != std::string_view::npos);
    Check(script.shots[0].when.kind != Moment::Kind::Start);
    Check(ParseMoment(arg.substr(0, eq)) == script.shots[0].when);
    Check(script.shots[0].path == OutputPath(arg.substr(eq + 1)));
    Check(script.shots[0].path == "/dev/stdout" || script.shots[0].path == arg.substr(eq + 1));
  }
}

// The recorder's options as its main declares them, through the shared reader minus its
// messages (parse errors are expected here, and printing them would only slow the run).
void CommandLine(const std::vector<std::string>& args) {
  CLI::App app{"", "karvellon-capture"};
  std::vector<std::string> keys, shots;
  std::string gif, wav, trace;
  double maxSeconds = 3600;
  app.add_option("--key", keys);
  app.add_option("--shot", shots);
  app.add_option("--gif", gif);
  app.add_option("--wav", wav);
  app.add_option("--trace", trace);
  CLI::Option* limit = app.add_option("--max-seconds", maxSeconds)->check(PositiveSeconds());

  std::vector<const char*> argv{"karvellon-capture"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::vector<std::string> split =
      SplitEmptyValues(app, static_cast<int>(argv.size()), argv.data());
  Check(split.size() >= argv.size());
  std::vector<char*> pointers;
  for (std::string& arg : split) pointers.push_back(arg.data());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError&) {
    return;
  }
  // A limit that passed the check is one the clock can count in nanoseconds.
  if (limit->count() > 0) Check(std::isfinite(maxSeconds) && maxSeconds > 0);
  CaptureScript script;
  for (const std::string& key : keys) AddKeyOption(script, key);
  for (const std::string& shot : shots) AddShotOption(script, shot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && args.size() < 64) {
    const size_t cut = rest.find('\0');
    args.emplace_back(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  for (const std::string& arg : args) OneArgument(arg);
  CommandLine(args);
  return 0;
}
