// Writes the 640 x 480 picture as an 8-bit indexed PNG with the 16-colour palette.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace karvellon {

// Returns an empty string on success, else what went wrong.
std::string WriteIndexedPng(const std::string& path, std::span<const uint8_t> pixels, int width,
                            int height);

}  // namespace karvellon
