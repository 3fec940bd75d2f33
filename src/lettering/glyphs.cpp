#include "lettering/glyphs.hpp"

namespace karvellon {
// Interim: the font arrives with the lettering work.
void InstallGlyphs(Machine&, GlyphTable&) {}
}  // namespace karvellon
