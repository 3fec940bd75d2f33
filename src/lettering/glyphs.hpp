// The stroke font: one macro string per character code, 32 to 122, in a 257-entry table.
#pragma once

#include <array>
#include <string>

namespace karvellon {

class Machine;

using GlyphTable = std::array<std::string, 257>;

// The character codes that have a glyph; every other code's entry stays empty.
inline constexpr int kFirstGlyph = 32;  // space
inline constexpr int kLastGlyph = 122;  // small z

// Fills entries 32 to 122 with the font's glyph strings, in ascending order of code; writes no
// other entry. Runs the step poll before each step.
void InstallGlyphs(Machine& machine, GlyphTable& glyphs);

}  // namespace karvellon
