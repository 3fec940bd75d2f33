#include "display/console.hpp"

namespace karvellon {

// Interim: the cursor only; cells and the font arrive with the console work.
const std::array<std::array<uint8_t, 16>, 256> kFont8x16{};

TextConsole::TextConsole(DrawingSurface& surface) : surface_(surface) {}
void TextConsole::LocateCursor(int row, int column) {
  row_ = row;
  column_ = column;
}
void TextConsole::PrintLine(std::string_view text) {
  Write(text);
  NewLine();
}
void TextConsole::Write(std::string_view text) { column_ += static_cast<int>(text.size()); }
void TextConsole::NewLine() {
  column_ = 1;
  ++row_;
}
void TextConsole::PrintFormatted(std::string_view, int32_t) { NewLine(); }
void TextConsole::Home() {
  row_ = 1;
  column_ = 1;
}
void TextConsole::PutCharacter(uint8_t) {}

}  // namespace karvellon
