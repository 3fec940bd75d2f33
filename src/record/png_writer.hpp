// Writes the 640 x 480 picture (or any picture of the 16 colours) as an indexed PNG with the
// 16-entry palette, 4 bits a pixel, and other pictures (icons) as 8-bit RGBA PNGs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record/atomic_file.hpp"

namespace karvellon {

// Whole or not at all. Returns "" on success, else "PATH: reason".
std::string WriteIndexedPng(const std::string& path, std::span<const uint8_t> pixels, int width,
                            int height);

// Encodes into an open file and leaves closing and committing it to the caller, for a program
// that renames its outputs into place together. Returns the file's error, if any.
std::string EncodeIndexedPng(AtomicFile& file, std::span<const uint8_t> pixels, int width,
                             int height);

// Encodes into memory, for a picture that goes into several files. Returns "" or the reason.
std::string EncodeIndexedPng(std::vector<uint8_t>& png, std::span<const uint8_t> pixels, int width,
                             int height);

// `rgba`: width * height pixels of 4 bytes. Whole or not at all, returning as WriteIndexedPng.
std::string WriteRgbaPng(const std::string& path, std::span<const uint8_t> rgba, int width,
                         int height);

}  // namespace karvellon
