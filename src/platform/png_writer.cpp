/*
 * Writes 8-bit pixel buffers to PNG files through libspng. Both public writers copy the caller's
 * pixels, build a header and pass them to Encode, which owns the file and the encoder for one
 * call. Failures come back as text, success as an empty string.
 */
#include "platform/png_writer.hpp"

#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/host.hpp"

namespace karvellon {

namespace {
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

namespace {

// Encodes `image` (rows as `ihdr` describes them) into the file at `path`.
std::string Encode(const std::string& path, const spng_ihdr& ihdr, const spng_plte* plte,
                   std::vector<uint8_t>& image) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot open " + path + " for writing";
  // Declared after the file, so the context is freed before the file it writes to is closed.
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return "out of memory";
  spng_set_png_file(ctx.get(), file.get());
  // libspng's setters take non-const pointers, hence the local copies here and of the palette.
  spng_ihdr header = ihdr;
  spng_set_ihdr(ctx.get(), &header);
  if (plte != nullptr) {
    spng_plte palette = *plte;
    spng_set_plte(ctx.get(), &palette);
  }
  // SPNG_FMT_PNG means the buffer is already laid out as the header says; finalizing also writes
  // the closing chunk.
  const int rc = spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE);
  if (rc != 0) return std::string("PNG encoding failed: ") + spng_strerror(rc);
  // stdio may still hold data, so a full disk can first show up here.
  if (std::fflush(file.get()) != 0) return "cannot write " + path;
  return {};
}

spng_ihdr Header(int width, int height, uint8_t colourType) {
  // Zeroed fields select the standard compression and filter methods and no interlacing.
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(width);
  ihdr.height = static_cast<uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = colourType;
  return ihdr;
}

}  // namespace

std::string WriteIndexedPng(const std::string& path, std::span<const uint8_t> pixels, int width,
                            int height) {
  spng_plte plte{};
  plte.n_entries = 16;
  for (int i = 0; i < 16; ++i) {
    plte.entries[i].red = kDefaultPalette[i].r;
    plte.entries[i].green = kDefaultPalette[i].g;
    plte.entries[i].blue = kDefaultPalette[i].b;
  }
  // Attributes above 15 never occur, but keep the file valid whatever the buffer holds.
  std::vector<uint8_t> image(pixels.begin(), pixels.end());
  // Keeps the low four bits, so each index has a palette entry: 0x17 becomes 7.
  for (uint8_t& p : image) p &= 0x0F;
  return Encode(path, Header(width, height, SPNG_COLOR_TYPE_INDEXED), &plte, image);
}

std::string WriteRgbaPng(const std::string& path, std::span<const uint8_t> rgba, int width,
                         int height) {
  std::vector<uint8_t> image(rgba.begin(), rgba.end());
  return Encode(path, Header(width, height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA), nullptr, image);
}

}  // namespace karvellon
