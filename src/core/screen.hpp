// The picture's size, the 16-colour default palette, and virtual time: the basic facts every
// layer shares. Nothing here depends on anything else of the program.
#pragma once

#include <cstdint>

namespace karvellon {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

// Virtual time, in nanoseconds since the program started.
using Nanos = int64_t;
inline constexpr Nanos kNanosPerSecond = 1'000'000'000;

// The 16-colour default palette as 8-bit red, green, blue.
struct Rgb {
  uint8_t r, g, b;
};
inline constexpr Rgb kDefaultPalette[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

}  // namespace karvellon
