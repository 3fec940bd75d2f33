#include "platform/command_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/shown_text.hpp"

namespace karvellon {

namespace {

// A message as one line of plain text: the line breaks of the library's messages become spaces,
// and any other control byte that reached it unquoted is shown as \xNN.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      line += ' ';
    } else if (const auto byte = static_cast<unsigned char>(c); byte < 0x20 || byte == 0x7F) {
      line += Printable(std::string_view(&c, 1), 1);
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::vector<std::string> SplitEmptyValues(const CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> args;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0 && arg == "--") options = false;
    if (i > 0 && options && arg.size() > 3 && arg.starts_with("--") && arg.ends_with("=")) {
      const std::string name(arg.substr(0, arg.size() - 1));
      const CLI::Option* option = app.get_option_no_throw(name);
      if (option != nullptr && option->get_type_size_min() > 0) {
        args.push_back(name);
        args.emplace_back();
        continue;
      }
    }
    args.emplace_back(arg);
  }
  return args;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> args = SplitEmptyValues(app, argc, argv);
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ExtrasError&) {
    // The library lists every leftover argument, last first; the first one is what went wrong.
    const std::vector<std::string> extras = app.remaining();
    if (extras.empty()) return BadOption(app, "unexpected arguments");
    const std::string& first = extras.front();
    return BadOption(app, (first.starts_with("-") ? "unknown option " : "unexpected argument ") +
                              Quoted(first));
  } catch (const CLI::ParseError& error) {
    // --help (and --version) end the program here, successfully.
    if (error.get_exit_code() == 0) return app.exit(error);
    // The library says "--x: 1 required N missing" for an option given without its value.
    const std::string what = error.what();
    const size_t colon = what.find(": ");
    if (what.starts_with("--") && colon != std::string::npos && what.ends_with(" missing") &&
        what.find(" required ", colon) != std::string::npos)
      return BadOption(app, what.substr(0, colon) + " wants a value");
    return BadOption(app, what);
  }
  return std::nullopt;
}

int BadOption(const CLI::App& app, std::string_view message) {
  std::fprintf(stderr, "%s: %s (see --help)\n", app.get_name().c_str(), OneLine(message).c_str());
  return kStatusBadOptions;
}

void Complain(const CLI::App& app, std::string_view message) {
  std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), OneLine(message).c_str());
}

CLI::Validator PositiveSeconds() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        const char* end = text.data() + text.size();
        const char* begin = text.starts_with('+') ? text.data() + 1 : text.data();
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0)
          return "must be a positive number of seconds, not " + Quoted(text);
        return {};
      },
      "");
}

CLI::Validator WholeNumberFrom(int lowest, int highest) {
  return CLI::Validator(
      [lowest, highest](std::string& text) -> std::string {
        int value = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec != std::errc() || ptr != end || value < lowest || value > highest)
          return "must be a whole number from " + std::to_string(lowest) + " to " +
                 std::to_string(highest) + ", not " + Quoted(text);
        return {};
      },
      "");
}

}  // namespace karvellon
