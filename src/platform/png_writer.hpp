// Writes the 640 x 480 picture as an 8-bit indexed PNG with the 16-colour palette, and other
// pictures (icons) as 8-bit RGBA PNGs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace karvellon {

// Returns an empty string on success, else what went wrong.
std::string WriteIndexedPng(const std::string& path, std::span<const uint8_t> pixels, int width,
                            int height);

// `rgba`: width * height pixels of 4 bytes. Returns as WriteIndexedPng does.
std::string WriteRgbaPng(const std::string& path, std::span<const uint8_t> rgba, int width,
                         int height);

}  // namespace karvellon
