#include "lettering/stroke_text.hpp"

namespace karvellon {
// Interim: the renderer arrives with the lettering work.
void DrawStrokeText(Machine&, std::string& text, const GlyphTable&, CharCodeArray&,
                    std::string& positionMacro, std::string& colourMacro, std::string& scaleMacro,
                    std::string& angleText) {
  text.clear();
  colourMacro.clear();
  scaleMacro.clear();
  positionMacro.clear();
  angleText.clear();
}
}  // namespace karvellon
