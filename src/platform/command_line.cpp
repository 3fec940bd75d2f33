#include "platform/command_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "record/shown_text.hpp"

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

constexpr size_t kHelpWidth = 79;
constexpr size_t kDescriptionColumn = 26;

// "-h, --help", "    --scale N": short names first, a long-only option lined up under the
// long names of the others, the value's name after the last name.
std::string OptionNames(const CLI::Option& option) {
  std::string names;
  for (const std::string& name : option.get_snames()) names += "-" + name + ", ";
  if (names.empty()) names = "    ";
  for (size_t i = 0; i < option.get_lnames().size(); ++i)
    names += (i > 0 ? ", --" : "--") + option.get_lnames()[i];
  if (names.ends_with(", ")) names.resize(names.size() - 2);
  if (option.get_type_size_max() > 0) {
    std::string value = option.get_type_name();
    value = value.substr(0, value.find(':'));  // the library adds its checks' own words here
    if (!value.empty()) names += " " + value;
  }
  return names;
}

// Words of `text` in lines of at most `width` columns after an indent of `indent`; the first
// line goes on from column `start`.
std::string Wrapped(std::string_view text, size_t start, size_t indent, size_t width) {
  std::string out;
  size_t column = start;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    const std::string_view word =
        text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
    at = space == std::string_view::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    } else if (column < indent) {
      out += std::string(indent - column, ' ');
      column = indent;
    }
    out += word;
    column += word.size();
  }
  return out;
}

// Paragraphs (split at blank lines) with their lines filled anew to the help's width.
std::string Filled(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find("\n\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string paragraph(text.substr(at, end - at));
    for (char& c : paragraph)
      if (c == '\n') c = ' ';
    if (!out.empty()) out += "\n\n";
    out += Wrapped(paragraph, 0, 0, kHelpWidth);
    at = end + 2;
  }
  return out;
}

class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    return HelpText(*app);
  }
};

}  // namespace

std::string HelpText(const CLI::App& app) {
  std::string usage = "Usage: " + app.get_name() + " [OPTION]...";
  std::string options;
  std::string helpAndVersion;  // listed last, as command-line tools list them
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional() && !option->nonpositional()) {
      usage += " [" + option->get_name(true) + "]" + (option->get_expected_max() > 1 ? "..." : "");
      continue;
    }
    const std::string names = "  " + OptionNames(*option);
    const size_t start = names.size() + 2 > kDescriptionColumn ? kHelpWidth : names.size();
    const std::string line =
        names + Wrapped(option->get_description(), start, kDescriptionColumn, kHelpWidth) + "\n";
    const bool last = option == app.get_help_ptr() || option->check_lname("version");
    (last ? helpAndVersion : options) += line;
  }
  options += helpAndVersion;
  std::string text = usage + "\n" + Filled(app.get_description()) + "\n\nOptions:\n" + options;
  if (!app.get_footer().empty()) text += "\n" + Filled(app.get_footer()) + "\n";
  return text;
}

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
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "print this help and exit");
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
    return BadOption(
        app, (first.starts_with("-") ? "unknown option " : "unexpected argument ") + Quoted(first));
  } catch (const CLI::ParseError& error) {
    // --help (and --version) end the program here, successfully.
    if (error.get_exit_code() == 0) return app.exit(error);
    // The library says "--x: 1 required N missing" for an option given without its value.
    const std::string what = error.what();
    const size_t colon = what.find(": ");
    if (what.starts_with("--") && colon != std::string::npos && what.ends_with(" missing") &&
        what.find(" required ", colon) != std::string::npos)
      return BadOption(app, what.substr(0, colon) + " wants a value");
    // "--x: At Most 1 required but received 2" for an option that takes one value, given twice.
    if (const size_t most = what.find(": At Most 1 required but received ");
        what.starts_with("--") && most != std::string::npos) {
      const std::string times = what.substr(most + 34);
      return BadOption(app, what.substr(0, most) + ": given " + times + " times; give it once");
    }
    // And "--x: must be ..." for a value the checks below refuse: a sentence reads better.
    if (what.starts_with("--") && colon != std::string::npos &&
        what.compare(colon + 2, 5, "must ") == 0)
      return BadOption(app, what.substr(0, colon) + what.substr(colon + 1));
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
