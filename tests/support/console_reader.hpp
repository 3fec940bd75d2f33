// Reads text back from the picture: each 8 x 16 cell is matched against the console's font.
#pragma once

#include <span>
#include <string>

#include "machine/console.hpp"

namespace karvellon::testing {

// The character whose glyph the cell at (row, column) shows in `foreground` on colour 0,
// or '?' when the cell shows anything else. A blank cell reads as ' '.
inline char ReadCell(std::span<const uint8_t> pixels, int row, int column,
                     uint8_t foreground = 15) {
  const int x0 = kCellWidth * (column - 1);
  const int y0 = kCellHeight * (row - 1);
  std::array<uint8_t, 16> bits{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const uint8_t pixel = pixels[static_cast<size_t>((y0 + y) * kScreenWidth + x0 + x)];
      if (pixel == foreground) {
        bits[static_cast<size_t>(y)] |= static_cast<uint8_t>(0x80 >> x);
      } else if (pixel != 0) {
        return '?';
      }
    }
  }
  if (bits == kFont8x16[' ']) return ' ';
  for (int code = 0; code < 256; ++code)
    if (bits == kFont8x16[static_cast<size_t>(code)]) return static_cast<char>(code);
  return '?';
}

// `length` cells of a row from `column` on.
inline std::string ReadCells(std::span<const uint8_t> pixels, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += ReadCell(pixels, row, c);
  return text;
}

// A whole row with the blanks at its end removed.
inline std::string ReadRow(std::span<const uint8_t> pixels, int row) {
  std::string text = ReadCells(pixels, row, 1, kConsoleColumns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace karvellon::testing
