// A check the fuzz targets share: every pixel the run left is a palette attribute 0 to 15.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace karvellon {

// Eight pixels at a time; the screen's size is a multiple of eight. The check is no code under
// test, so it is left out of the coverage that steers the fuzzer, which would otherwise trace
// every one of its compares.
__attribute__((no_sanitize("coverage"), noinline)) inline bool OnlyPaletteAttributes(
    std::span<const uint8_t> pixels) {
  uint64_t high = 0;
  for (size_t i = 0; i < pixels.size(); i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, pixels.data() + i, sizeof word);
    high |= word & 0xF0F0F0F0F0F0F0F0u;
  }
  return high == 0;
}

}  // namespace karvellon
