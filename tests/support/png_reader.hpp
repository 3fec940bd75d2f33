// Reads a PNG back for tests, with libspng alone and none of the writer's code: its header, its
// palette and its pixels as one palette index a byte.
#pragma once

#include <spng.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/host.hpp"

namespace karvellon::testing {

struct DecodedPng {
  bool ok = false;
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = -1;
  std::vector<Rgb> palette;
  std::vector<uint8_t> indices;  // width * height, one a byte, for an indexed picture
  std::vector<uint8_t> samples;  // the rows as the file holds them, for any other
};

inline DecodedPng DecodePng(const std::vector<uint8_t>& bytes) {
  DecodedPng out;
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return out;
  spng_set_png_buffer(ctx, bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  spng_plte plte{};
  size_t size = 0;
  if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
    out.width = static_cast<int>(ihdr.width);
    out.height = static_cast<int>(ihdr.height);
    out.bitDepth = ihdr.bit_depth;
    out.colourType = ihdr.color_type;
    std::vector<uint8_t> rows(size);
    const bool decoded = spng_decode_image(ctx, rows.data(), size, SPNG_FMT_PNG, 0) == 0;
    if (decoded && spng_get_plte(ctx, &plte) == 0)
      for (uint32_t i = 0; i < plte.n_entries; ++i)
        out.palette.push_back({plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
    if (decoded && out.colourType == SPNG_COLOR_TYPE_INDEXED && out.height > 0) {
      // Rows of samples of bitDepth bits, the leftmost in the highest bits of a byte.
      const size_t rowBytes = size / static_cast<size_t>(out.height);
      const int depth = out.bitDepth;
      const int perByte = 8 / depth;
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          const uint8_t byte = rows[y * rowBytes + x / perByte];
          const int shift = 8 - depth * (x % perByte + 1);
          out.indices.push_back(static_cast<uint8_t>((byte >> shift) & ((1 << depth) - 1)));
        }
      out.ok = true;
    } else if (decoded) {
      out.samples = std::move(rows);
      out.ok = true;
    }
  }
  spng_ctx_free(ctx);
  return out;
}

inline DecodedPng ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return DecodePng(bytes);
}

}  // namespace karvellon::testing
