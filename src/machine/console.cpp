#include "machine/console.hpp"

#include <bit>
#include <cstring>
#include <iostream>

#include "machine/fault.hpp"
#include "machine/number_format.hpp"

namespace karvellon {

TextConsole::TextConsole(DrawingSurface& surface) : surface_(surface), textMode_(&std::cerr) {}

void TextConsole::LocateCursor(int row, int column) {
  if (row < 1 || row > kConsoleRows || column < 1 || column > kConsoleColumns)
    RaiseFault(kIllegalFunctionCall);
  row_ = row;
  column_ = column;
}

void TextConsole::PrintLine(std::string_view text) {
  Write(text);
  NewLine();
}

void TextConsole::PrintFormatted(std::string_view format, int32_t value) {
  PrintLine(FormatField(format, value));
}

void TextConsole::NewLine() {
  column_ = 1;
  if (!surface_.InGraphicsMode()) {
    *textMode_ << '\n' << std::flush;
    return;
  }
  // The cells do not scroll: below the last row the text goes on writing over row 30.
  if (row_ < kConsoleRows) ++row_;
}

void TextConsole::Home() {
  row_ = 1;
  column_ = 1;
}

void TextConsole::MakeCell(uint8_t code) {
  if (!cells_) cells_.reset(new Cells);  // default-initialised: only `made` is cleared
  CellPixels& cell = cells_->pixels[code];
  for (size_t line = 0; line < kCellHeight; ++line) {
    const unsigned bits = kFont8x16[code][line];
    uint8_t* row = cell.data() + line * kCellWidth;
    if constexpr (std::endian::native == std::endian::little) {
      // Byte i of the row takes bit 7 - i: all ones where it is set, then the two colours.
      constexpr uint64_t kEveryByte = 0x0101010101010101u;
      uint64_t mask = (bits * kEveryByte) & 0x0102040810204080u;
      mask = (((mask + 0x7F7F7F7F7F7F7F7Fu) | mask) & 0x8080808080808080u) >> 7;
      mask *= 0xFF;
      const uint64_t pixels =
          (mask & (kEveryByte * foreground_)) | (~mask & (kEveryByte * kBackground));
      std::memcpy(row, &pixels, sizeof pixels);
    } else {
      for (int i = 0; i < kCellWidth; ++i)
        row[i] = (bits & (0x80u >> i)) != 0 ? foreground_ : kBackground;
    }
  }
  cells_->made[code] = true;
}

[[gnu::always_inline]] inline const TextConsole::CellPixels& TextConsole::Cell(uint8_t code) {
  if (!cells_ || !cells_->made[code]) [[unlikely]]
    MakeCell(code);
  return cells_->pixels[code];
}

[[gnu::always_inline]] inline void TextConsole::PutCharacter(uint8_t code) {
  // A character written after column 80 starts the next row; ending a row of exactly 80
  // characters therefore gives one line end, not two.
  if (column_ > kConsoleColumns) NewLine();
  if (surface_.InGraphicsMode()) {
    const int x = kCellWidth * (column_ - 1);
    const int y = kCellHeight * (row_ - 1);
    if (!surface_.WriteCellPixels(x, y, Cell(code)))
      surface_.WriteCell(x, y, kFont8x16[code], foreground_, kBackground);
  } else {
    textMode_->put(static_cast<char>(code));
  }
  ++column_;
}

void TextConsole::Write(std::string_view text) {
  for (const char c : text) PutCharacter(static_cast<uint8_t>(c));
}

}  // namespace karvellon
