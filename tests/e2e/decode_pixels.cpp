// Prints what a picture shows, whatever its encoding: for a PNG its size, palette and one
// palette index a pixel; for a GIF its size, the 16-colour palette and, for each frame, the delay
// and the whole screen after it, transparency composited, each pixel as the number of its colour
// in the 16-colour palette, whatever order the file's own palette has. Two files that show the
// same print the same, so the recorder's fixture pins this rather than the bytes a compressor
// chose.
//   e2e-decode-pixels FILE.png|FILE.gif > what-it-shows
#include <gif_lib.h>
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/screen.hpp"

namespace {

using karvellon::kDefaultPalette;
using karvellon::Rgb;

void Put(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void Put(const std::vector<uint8_t>& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

int Png(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  spng_plte plte{};
  size_t size = 0;
  int status = 1;
  if (spng_get_ihdr(ctx, &ihdr) == 0 && ihdr.color_type == SPNG_COLOR_TYPE_INDEXED &&
      spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0 && ihdr.height > 0) {
    std::vector<uint8_t> rows(size);
    if (spng_decode_image(ctx, rows.data(), size, SPNG_FMT_PNG, 0) == 0 &&
        spng_get_plte(ctx, &plte) == 0) {
      Put("png " + std::to_string(ihdr.width) + " " + std::to_string(ihdr.height) + "\n");
      std::vector<uint8_t> palette;
      for (uint32_t i = 0; i < plte.n_entries; ++i)
        palette.insert(palette.end(),
                       {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
      Put(palette);
      const size_t rowBytes = size / ihdr.height;
      const int depth = ihdr.bit_depth;
      const int perByte = 8 / depth;
      std::vector<uint8_t> indices;
      indices.reserve(static_cast<size_t>(ihdr.width) * ihdr.height);
      for (uint32_t y = 0; y < ihdr.height; ++y)
        for (uint32_t x = 0; x < ihdr.width; ++x) {
          const uint8_t byte = rows[y * rowBytes + x / perByte];
          const int shift = 8 - depth * (static_cast<int>(x % perByte) + 1);
          indices.push_back(static_cast<uint8_t>((byte >> shift) & ((1 << depth) - 1)));
        }
      Put(indices);
      status = 0;
    }
  }
  spng_ctx_free(ctx);
  if (status != 0) std::fprintf(stderr, "%s: not an indexed PNG\n", path);
  return status;
}

int Gif(const char* path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path, &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->SColorMap == nullptr) {
    std::fprintf(stderr, "%s: not a GIF\n", path);
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return 1;
  }
  // Each entry of the file's palette as the number of its colour; the palette printed is the
  // 16 colours themselves.
  std::vector<uint8_t> colourOf(256, 0);
  for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    int colour = 0;
    while (colour < 16 &&
           (kDefaultPalette[colour].r != c.Red || kDefaultPalette[colour].g != c.Green ||
            kDefaultPalette[colour].b != c.Blue))
      ++colour;
    if (colour == 16) {
      std::fprintf(stderr, "%s: palette entry %d is none of the 16 colours\n", path, i);
      DGifCloseFile(gif, &error);
      return 1;
    }
    colourOf[i] = static_cast<uint8_t>(colour);
  }
  Put("gif " + std::to_string(gif->SWidth) + " " + std::to_string(gif->SHeight) + "\n");
  std::vector<uint8_t> palette;
  for (const Rgb& c : kDefaultPalette) palette.insert(palette.end(), {c.r, c.g, c.b});
  Put(palette);
  std::vector<uint8_t> screen(static_cast<size_t>(gif->SWidth) * gif->SHeight, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int value = image.RasterBits[y * d.Width + x];
        if (value == control.TransparentColor) continue;
        screen[static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left + x] = colourOf[value];
      }
    Put("frame " + std::to_string(control.DelayTime) + "\n");
    Put(screen);
  }
  DGifCloseFile(gif, &error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: e2e-decode-pixels FILE.png|FILE.gif\n");
    return 2;
  }
  const std::string path = argv[1];
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".gif") == 0) return Gif(argv[1]);
  return Png(argv[1]);
}
