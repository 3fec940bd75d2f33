// The stroke font: one macro string per character code, 32 to 122, in a 257-entry table.
#pragma once

#include <array>
#include <string>

namespace karvellon {

class Machine;

using GlyphTable = std::array<std::string, 257>;

// Fills entries 32 to 122 with the font's glyph strings, in ascending order of code; writes no
// other entry. Runs the step poll before each step.
void InstallGlyphs(Machine& machine, GlyphTable& glyphs);

}  // namespace karvellon
