// Draws arbitrary bytes as a text in the stroke font. The input is split at NUL bytes: the
// text, then (when there) the angle's text and the scale, position and colour macros. Any
// fault must be one of the language's own; afterwards the working strings must have been
// released, and after a call that ran, the five strings emptied.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "core/host.hpp"
#include "lettering/glyphs.hpp"
#include "lettering/stroke_text.hpp"
#include "machine/fault.hpp"
#include "machine/machine.hpp"
#include "palette_check.hpp"

namespace {

using namespace karvellon;

bool Expected(std::string_view message) {
  for (const std::string_view known : {kIllegalFunctionCall, kOverflow, kOutOfMemory,
                                       kSubscriptOutOfRange, kTypeMismatch, kOutOfStackSpace})
    if (message == known) return true;
  return false;
}

// The caller's strings live as long as the machine: the renderer hands out references to them.
struct World {
  QuietHost host;
  Machine machine{host};
  GlyphTable glyphs;
  CharCodeArray charCodes{};
  std::string text, position, colour, scale, angle;
  std::string freeHandle;  // the reference a new string gets once every working string is gone

  World() {
    InstallGlyphs(machine, glyphs);
    Draw("AZ", "BM100,100", "C9", "S4", " 0");
    freeHandle = ProbeReference();
  }

  void Draw(std::string_view t, std::string_view p, std::string_view c, std::string_view s,
            std::string_view a) {
    machine.EnterGraphicsMode();  // a fresh screen and drawing state
    text = t;
    position = p;
    colour = c;
    scale = s;
    angle = a;
    DrawStrokeText(machine, text, glyphs, charCodes, position, colour, scale, angle);
  }

  std::string ProbeReference() {
    const std::string probe;
    std::string reference = machine.Reference(probe);
    machine.Macro().Release(probe);
    return reference;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // Fields in order; a missing one gets what a caller with nothing to say would pass.
  std::array<std::string_view, 5> fields{"", " 0", "", "", ""};
  for (size_t i = 0; i < fields.size() && !rest.empty(); ++i) {
    const size_t cut = rest.find('\0');
    fields[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  const auto& [text, angle, scale, position, colour] = fields;

  bool ran = true;
  try {
    world.Draw(text, position, colour, scale, angle);
  } catch (const Fault& fault) {
    if (!Expected(fault.message)) std::abort();
    ran = false;
  }
  if (world.ProbeReference() != world.freeHandle) std::abort();  // a working string leaked
  if (ran && (!world.text.empty() || !world.position.empty() || !world.colour.empty() ||
              !world.scale.empty() || !world.angle.empty()))
    std::abort();

  DrawingSurface& surface = world.machine.Surface();
  if (surface.CurrentColour() > 15) std::abort();
  if (!karvellon::OnlyPaletteAttributes(surface.Pixels())) std::abort();
  return 0;
}
