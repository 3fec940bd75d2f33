// The surface's leaf scanners, the only code written for an instruction-set level: where an
// open run ends, how much border a row starts with, what a span holds, and the long fill. Each
// takes the level to run at; the scalar code is the reference the others are tested against.
// Only the surface's own files use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/simd_level.hpp"

namespace karvellon {

// The open pixels from p on, up to the first border pixel (at most `room`), and whether any
// of them is not yet the paint colour.
struct OpenRun {
  size_t length;
  bool changed;
};
OpenRun ScanOpenRun(SimdLevel level, const uint8_t* p, size_t room, uint8_t paint, uint8_t border);

// How many of the n pixels from p on are border before the first open one.
size_t SkipBorder(SimdLevel level, const uint8_t* p, size_t n, uint8_t border);

// What the n pixels (1 or more) from p on hold: a border pixel, only border pixels, a pixel
// that is not the paint colour.
struct SpanLook {
  bool anyBorder;
  bool allBorder;
  bool changed;
};
SpanLook LookAtSpan(SimdLevel level, const uint8_t* p, size_t n, uint8_t paint, uint8_t border);

// n bytes of `value` from p on (a row's run, a band of rows, the whole screen).
void FillWide(SimdLevel level, uint8_t* p, size_t n, uint8_t value);

// The scanners read up to this many bytes past the last pixel they are given, and never past
// the picture's end plus this (the picture keeps as many spare bytes after it).
inline constexpr size_t kScanSlack = 16;

}  // namespace karvellon
