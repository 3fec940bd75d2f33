// The stroke text renderer: joins the glyph strings of a text and runs them at the position,
// colour, scale and turn that the caller gives as macro strings.
#pragma once

#include <array>
#include <string>

#include "lettering/glyphs.hpp"

namespace karvellon {

class Machine;

using CharCodeArray = std::array<float, 256>;

// Draws `text`; afterwards text, colourMacro, scaleMacro, positionMacro and angleText are
// empty (emptied in that order). A text of 256 characters or more is "Subscript out of range".
void DrawStrokeText(Machine& machine, std::string& text, const GlyphTable& glyphs,
                    CharCodeArray& charCodes, std::string& positionMacro, std::string& colourMacro,
                    std::string& scaleMacro, std::string& angleText);

}  // namespace karvellon
