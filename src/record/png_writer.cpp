#include "record/png_writer.hpp"

#include <spng.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/host.hpp"

namespace karvellon {

namespace {
struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Where the encoded bytes go; false stops the encoder.
using Sink = std::function<bool(std::span<const uint8_t>)>;

int WriteToSink(spng_ctx*, void* user, void* data, size_t length) {
  const Sink& sink = *static_cast<const Sink*>(user);
  return sink(std::span(static_cast<const uint8_t*>(data), length)) ? 0 : SPNG_IO_ERROR;
}

// Encodes `image`, rows of 8-bit samples of `colourType`, with `plte` if it has one. Returns ""
// or the reason, unless the sink refused the bytes: then the sink knows why.
std::string Encode(const Sink& sink, std::vector<uint8_t>& image, int width, int height,
                   uint8_t colourType, const spng_plte* plte) {
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::strerror(ENOMEM);
  spng_set_png_stream(ctx.get(), WriteToSink, const_cast<Sink*>(&sink));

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
  if (rc != 0) return std::string("PNG encoding failed: ") + spng_strerror(rc);
  return {};
}

std::string EncodeToFile(AtomicFile& file, std::vector<uint8_t>& image, int width, int height,
                         uint8_t colourType, const spng_plte* plte) {
  const Sink sink = [&file](std::span<const uint8_t> bytes) {
    file.Write(bytes);
    return file.Error().empty();
  };
  // A failed write is the file's error already; Fail keeps the first.
  if (std::string error = Encode(sink, image, width, height, colourType, plte); !error.empty())
    file.Fail(std::string_view(error));
  return file.Error();
}

// The 16-colour palette and the picture as its indices.
spng_plte Palette() {
  spng_plte plte{};
  plte.n_entries = 16;
  for (int i = 0; i < 16; ++i) {
    plte.entries[i].red = kDefaultPalette[i].r;
    plte.entries[i].green = kDefaultPalette[i].g;
    plte.entries[i].blue = kDefaultPalette[i].b;
  }
  return plte;
}

std::vector<uint8_t> Indices(std::span<const uint8_t> pixels) {
  // Attributes above 15 never occur, but keep the file valid whatever the buffer holds.
  std::vector<uint8_t> image(pixels.begin(), pixels.end());
  for (uint8_t& p : image) p &= 0x0F;
  return image;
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
  const spng_plte plte = Palette();
  std::vector<uint8_t> image = Indices(pixels);
  return EncodeToFile(file, image, width, height, SPNG_COLOR_TYPE_INDEXED, &plte);
}

std::string EncodeIndexedPng(std::vector<uint8_t>& png, std::span<const uint8_t> pixels, int width,
                             int height) {
  const spng_plte plte = Palette();
  std::vector<uint8_t> image = Indices(pixels);
  png.clear();
  const Sink sink = [&png](std::span<const uint8_t> bytes) {
    png.insert(png.end(), bytes.begin(), bytes.end());
    return true;
  };
  return Encode(sink, image, width, height, SPNG_COLOR_TYPE_INDEXED, &plte);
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
    return EncodeToFile(file, image, width, height, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, nullptr);
  });
}

}  // namespace karvellon
