// karvellon-draw: runs macro strings on a fresh surface in graphics mode, one run per argument,
// then optionally one line of stroke text, and prints where they left the pen, colour and scale as
// one JSON line; optionally writes the screen as a PNG. For people who write art and glyphs, and
// for the tests.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "display/fault.hpp"
#include "display/machine.hpp"
#include "lettering/glyphs.hpp"
#include "lettering/stroke_text.hpp"
#include "platform/png_writer.hpp"

namespace {

constexpr int kBadOptions = 2;

struct BadOption {
  std::string what;
};

// The machine under the tool: shows nothing, sounds nothing, and never paces.
class QuietHost final : public karvellon::Host {
 public:
  void Attach(std::span<const uint8_t>, karvellon::KeyboardHandler&) override {}
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  karvellon::Nanos Sync(karvellon::Nanos now) override { return now + karvellon::kNanosPerSecond; }
  void PlayTone(const karvellon::Tone&) override {}
  void Silence(karvellon::Nanos) override {}
};

// Replaces every "{NAME}" by the reference to string NAME; a name never given is a bad option,
// a brace left open stays as it is.
std::string Substitute(const std::string& text, const std::map<std::string, std::string>& refs) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('{', pos);
    const size_t close = open == std::string::npos ? open : text.find('}', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    const auto ref = refs.find(name);
    if (ref == refs.end()) throw BadOption{"no --string named '" + name + "'"};
    out += ref->second;
    pos = close + 1;
  }
  out.append(text, pos);
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs graphics macro strings on a fresh 640 x 480 surface.", "karvellon-draw"};
  app.set_version_flag("--version", "karvellon-draw " KARVELLON_VERSION,
                       "print the version and exit");
  std::vector<std::string> stringOptions;
  std::string pngPath;
  std::vector<std::string> macroArgs;
  app.add_option("--string", stringOptions,
                 "NAME=TEXT: a string that {NAME} refers to, in a MACRO or another string")
      ->allow_extra_args(false);  // one NAME=TEXT each time, the MACROs after it stay MACROs
  app.add_option("--png", pngPath, "write the screen as an indexed PNG");
  std::string text, positionMacro, colourMacro, scaleMacro, angleText = " 0";
  CLI::Option* textOption =
      app.add_option("--text", text, "after the MACROs, draw TEXT in the stroke font");
  app.add_option("--position", positionMacro, "M: the macro that places the text ({NAME} works)")
      ->needs(textOption);
  app.add_option("--colour", colourMacro, "M: the macro that sets its colour")->needs(textOption);
  app.add_option("--scale", scaleMacro, "M: the macro that sets its scale")->needs(textOption);
  app.add_option("--angle", angleText, "T: the turn in degrees, as text (default \" 0\")")
      ->needs(textOption);
  app.add_option("MACRO", macroArgs, "macro strings, each run as one run");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kBadOptions;
  }

  QuietHost host;
  karvellon::Machine machine(host);
  karvellon::DrawingSurface& surface = machine.Surface();
  karvellon::MacroLanguage& language = machine.Macro();

  // Nodes of a map stay put, so the references stay valid while strings are filled in.
  std::map<std::string, std::string> strings;
  std::map<std::string, std::string> refs;
  std::vector<std::string> macros;
  try {
    for (const std::string& option : stringOptions) {
      const size_t equals = option.find('=');
      if (equals == std::string::npos || equals == 0) {
        throw BadOption{"--string wants NAME=TEXT, got '" + option + "'"};
      }
      const std::string name = option.substr(0, equals);
      if (!strings.emplace(name, "").second) throw BadOption{"--string " + name + " given twice"};
      refs[name] = language.Reference(strings[name]);
    }
    for (const std::string& option : stringOptions) {
      const size_t equals = option.find('=');
      strings[option.substr(0, equals)] = Substitute(option.substr(equals + 1), refs);
    }
    for (const std::string& macro : macroArgs) macros.push_back(Substitute(macro, refs));
    for (std::string* macro : {&positionMacro, &colourMacro, &scaleMacro}) {
      *macro = Substitute(*macro, refs);
    }
  } catch (const BadOption& bad) {
    std::fprintf(stderr, "karvellon-draw: %s\n", bad.what.c_str());
    return kBadOptions;
  }

  std::string failure = "null";
  try {
    surface.EnterGraphicsMode();
    for (const std::string& macro : macros) language.RunMacro(macro);
    if (textOption->count() > 0) {
      karvellon::GlyphTable glyphs;
      karvellon::InstallGlyphs(machine, glyphs);
      karvellon::CharCodeArray charCodes{};
      karvellon::DrawStrokeText(machine, text, glyphs, charCodes, positionMacro, colourMacro,
                                scaleMacro, angleText);
    }
  } catch (const karvellon::Fault& fault) {
    failure = JsonString(fault.message);
  }

  const karvellon::Pen& pen = surface.PenPosition();
  std::printf("{\"pen\":[%d,%d],\"fraction\":[%d,%d],\"colour\":%d,\"scale\":%d,\"failure\":%s}\n",
              pen.x, pen.y, pen.fractionX, pen.fractionY, surface.CurrentColour(),
              surface.Macro().scale, failure.c_str());
  std::fflush(stdout);

  if (!pngPath.empty()) {
    const std::string error = karvellon::WriteIndexedPng(
        pngPath, surface.Pixels(), karvellon::kScreenWidth, karvellon::kScreenHeight);
    if (!error.empty()) {
      std::fprintf(stderr, "karvellon-draw: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
