// The text console: 80 x 30 character cells of 8 x 16 pixels laid over the drawing surface,
// with a cursor. Each written character replaces its whole cell. Before the switch to the
// graphics mode there are no cells: text then goes to a plain text stream (stderr).
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "machine/surface.hpp"

namespace karvellon {

inline constexpr int kConsoleColumns = 80;
inline constexpr int kConsoleRows = 30;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// The 8 x 16 character set in code page 437 order: 16 row bytes per code, top row first,
// the leftmost pixel in the high bit.
extern const std::array<std::array<uint8_t, 16>, 256> kFont8x16;

class TextConsole {
 public:
  explicit TextConsole(DrawingSurface& surface);

  int Row() const { return row_; }
  int Column() const { return column_; }

  // Row 1 to 30 and column 1 to 80, else "Illegal function call".
  void LocateCursor(int row, int column);
  // Writes the characters at the cursor, then ends the line.
  void PrintLine(std::string_view text);
  // Writes the characters at the cursor without ending the line. Past column 80 the text
  // goes on at the start of the next row.
  void Write(std::string_view text);
  // Cursor to column 1 of the next row; from row 30 it stays on row 30 (nothing scrolls).
  void NewLine();
  // The "#" field of FormatField, then the line end.
  void PrintFormatted(std::string_view format, int32_t value);
  // Back to row 1, column 1 (the clear and the mode switch).
  void Home();

  // Where text goes while the display is in character mode; stderr unless changed.
  void SetTextModeStream(std::ostream& stream) { textMode_ = &stream; }

 private:
  using CellPixels = std::array<uint8_t, kCellWidth * kCellHeight>;

  void PutCharacter(uint8_t code);
  // The kept cells are those of the console's colours: the ones of other colours are dropped.
  void KeepCellsOfColours();
  // The cell of `code` in the kept cells' colours (KeepCellsOfColours first), made when it is
  // not at hand.
  const CellPixels& CellOf(uint8_t code);
  std::unique_ptr<CellPixels> MakeCell(uint8_t code) const;

  DrawingSurface& surface_;
  std::ostream* textMode_;
  int row_ = 1;
  int column_ = 1;
  uint8_t foreground_ = kForeground;
  uint8_t background_ = kBackground;
  // Characters' cells as pixels by code, each from its first use, all in these colours.
  std::array<std::unique_ptr<CellPixels>, 256> cells_;
  uint8_t cellForeground_ = kForeground;
  uint8_t cellBackground_ = kBackground;
};

}  // namespace karvellon
