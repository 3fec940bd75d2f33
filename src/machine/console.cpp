#include "machine/console.hpp"

#include <algorithm>
#include <array>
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

std::unique_ptr<TextConsole::CellPixels> TextConsole::MakeCell(uint8_t code) const {
  auto cell = std::make_unique<CellPixels>();
  auto at = cell->begin();
  for (const uint8_t bits : kFont8x16[code]) {
    const std::array<uint8_t, kCellWidth> row = CellRowPixels(bits, foreground_, background_);
    at = std::copy(row.begin(), row.end(), at);
  }
  return cell;
}

void TextConsole::KeepCellsOfColours() {
  if (cellForeground_ == foreground_ && cellBackground_ == background_) return;
  for (std::unique_ptr<CellPixels>& cell : cells_) cell.reset();
  cellForeground_ = foreground_;
  cellBackground_ = background_;
}

inline const TextConsole::CellPixels& TextConsole::CellOf(uint8_t code) {
  std::unique_ptr<CellPixels>& cell = cells_[code];
  if (!cell) cell = MakeCell(code);
  return *cell;
}

inline void TextConsole::PutCharacter(uint8_t code) {
  // A character written after column 80 starts the next row; ending a row of exactly 80
  // characters therefore gives one line end, not two.
  if (column_ > kConsoleColumns) NewLine();
  if (surface_.InGraphicsMode()) {
    const int x = kCellWidth * (column_ - 1);
    const int y = kCellHeight * (row_ - 1);
    // Row by row where a sync point falls within the cell, so that it sees the rows before it.
    KeepCellsOfColours();
    const uint8_t* const cell = CellOf(code).data();
    if (!surface_.WriteCellPixels(x, y, {&cell, 1}))
      surface_.WriteCell(x, y, kFont8x16[code], foreground_, background_);
  } else {
    textMode_->put(static_cast<char>(code));
  }
  ++column_;
}

void TextConsole::Write(std::string_view text) {
  // What fits on the cursor's row goes to the surface in one piece when it can take it so;
  // the rest, and all of it when it cannot, a character at a time.
  if (surface_.InGraphicsMode() && column_ <= kConsoleColumns && !text.empty()) {
    const size_t fits = std::min(text.size(), static_cast<size_t>(kConsoleColumns - column_ + 1));
    std::array<const uint8_t*, kConsoleColumns> cells;
    KeepCellsOfColours();
    for (size_t i = 0; i < fits; ++i) cells[i] = CellOf(static_cast<uint8_t>(text[i])).data();
    if (surface_.WriteCellPixels(kCellWidth * (column_ - 1), kCellHeight * (row_ - 1),
                                 {cells.data(), fits})) {
      column_ += static_cast<int>(fits);
      text.remove_prefix(fits);
    }
  }
  for (const char c : text) PutCharacter(static_cast<uint8_t>(c));
}

}  // namespace karvellon
