// A check the fuzz targets share: every pixel the run left is a palette attribute 0 to 15.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace karvellon {

// Eight pixels at a time; the screen's size is a multiple of eight.
inline bool OnlyPaletteAttributes(std::span<const uint8_t> pixels) {
  for (size_t i = 0; i < pixels.size(); i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, pixels.data() + i, sizeof word);
    if ((word & 0xF0F0F0F0F0F0F0F0u) != 0) return false;
  }
  return true;
}

}  // namespace karvellon
