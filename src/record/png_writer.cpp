#include "record/png_writer.hpp"

#include <spng.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "platform/host.hpp"

namespace karvellon {

namespace {
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

int WriteToFile(spng_ctx*, void* user, void* data, size_t length) {
  auto& file = *static_cast<AtomicFile*>(user);
  file.Write(std::span(static_cast<const uint8_t*>(data), length));
  return file.Error().empty() ? 0 : SPNG_IO_ERROR;
}

// Encodes `image`, rows of 8-bit samples of `colourType`, with `plte` if it has one.
std::string Encode(AtomicFile& file, std::vector<uint8_t>& image, int width, int height,
                   uint8_t colourType, const spng_plte* plte) {
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    file.Fail(ENOMEM);
    return file.Error();
  }
  spng_set_png_stream(ctx.get(), WriteToFile, &file);

  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(width);
  ihdr.height = static_cast<uint32_t>(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = colourType;
  spng_set_ihdr(ctx.get(), &ihdr);
  if (plte != nullptr) {
    spng_plte palette = *plte;
    spng_set_plte(ctx.get(), &palette);
  }

  const int rc =
      spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (rc != 0) file.Fail(std::string("PNG encoding failed: ") + spng_strerror(rc));
  return file.Error();
}

std::string WriteWhole(const std::string& path,
                       const std::function<std::string(AtomicFile&)>& encode) {
  AtomicFile file;
  if (std::string error = file.Open(path); !error.empty()) return error;
  if (std::string error = encode(file); !error.empty()) return error;
  return file.Commit();
}
}  // namespace

std::string EncodeIndexedPng(AtomicFile& file, std::span<const uint8_t> pixels, int width,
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
  for (uint8_t& p : image) p &= 0x0F;
  return Encode(file, image, width, height, SPNG_COLOR_TYPE_INDEXED, &plte);
}

std::string WriteIndexedPng(const std::string& path, std::span<const uint8_t> pixels, int width,
                            int height) {
  return WriteWhole(
      path, [&](AtomicFile& file) { return EncodeIndexedPng(file, pixels, width, height); });
}

std::string WriteRgbaPng(const std::string& path, std::span<const uint8_t> rgba, int width,
                         int height) {
  return WriteWhole(path, [&](AtomicFile& file) {
    std::vector<uint8_t> image(rgba.begin(), rgba.end());
    return Encode(file, image, width, height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, nullptr);
  });
}

}  // namespace karvellon
