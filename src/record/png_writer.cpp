#include "record/png_writer.hpp"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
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
  // A non-zero return makes the encoder give up, so a full disk ends the work at the first refused
  // block and spng_encode_image returns the error.
  return sink(std::span(static_cast<const uint8_t*>(data), length)) ? 0 : SPNG_IO_ERROR;
}

// How the rows are laid out and compressed.
struct Layout {
  uint8_t colourType = SPNG_COLOR_TYPE_INDEXED;
  uint8_t bitDepth = 8;
  const spng_plte* plte = nullptr;
  // A zlib strategy; -1 leaves the library's choice, and then the window and memory too.
  int strategy = -1;
  int windowBits = 15;
  int memLevel = 8;
};

// Encodes `image`, rows already in the file's own layout (samples of `layout.bitDepth` bits,
// each row padded to a whole byte). Returns "" or the reason, unless the sink refused the
// bytes: then the sink knows why.
std::string Encode(const Sink& sink, std::vector<uint8_t>& image, int width, int height,
                   const Layout& layout) {
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::strerror(ENOMEM);
  spng_set_png_stream(ctx.get(), WriteToSink, const_cast<Sink*>(&sink));

  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(width);
  ihdr.height = static_cast<uint32_t>(height);
  ihdr.bit_depth = layout.bitDepth;
  ihdr.color_type = layout.colourType;
  spng_set_ihdr(ctx.get(), &ihdr);
  if (layout.plte != nullptr) {
    spng_plte palette = *layout.plte;
    spng_set_plte(ctx.get(), &palette);
  }
  if (layout.strategy >= 0) {
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, Z_BEST_COMPRESSION);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, layout.strategy);
    spng_set_option(ctx.get(), SPNG_IMG_WINDOW_BITS, layout.windowBits);
    spng_set_option(ctx.get(), SPNG_IMG_MEM_LEVEL, layout.memLevel);
    // Palette indices are names, not quantities: the differences a filter takes mean nothing
    // and only scatter the runs that the compressor finds.
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
  }

  const int rc =
      spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (rc != 0) return std::string("PNG encoding failed: ") + spng_strerror(rc);
  return {};
}

std::string EncodeToMemory(std::vector<uint8_t>& png, std::vector<uint8_t>& image, int width,
                           int height, const Layout& layout) {
  png.clear();
  const Sink sink = [&png](std::span<const uint8_t> bytes) {
    png.insert(png.end(), bytes.begin(), bytes.end());
    return true;
  };
  return Encode(sink, image, width, height, layout);
}

// The 16-colour palette.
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

// The picture as its indices, two to a byte, the left one in the high half; a row of odd width
// ends with a zero half. Attributes above 15 never occur, but the file stays valid whatever the
// buffer holds.
std::vector<uint8_t> PackedIndices(std::span<const uint8_t> pixels, int width, int height) {
  const size_t rowBytes = (static_cast<size_t>(width) + 1) / 2;
  std::vector<uint8_t> packed(rowBytes * static_cast<size_t>(height), 0);
  if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return packed;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels.data() + static_cast<size_t>(y) * width;
    uint8_t* out = packed.data() + static_cast<size_t>(y) * rowBytes;
    int x = 0;
    for (; x + 1 < width; x += 2)
      out[x / 2] = static_cast<uint8_t>((in[x] & 15) << 4 | (in[x + 1] & 15));
    if (x < width) out[x / 2] = static_cast<uint8_t>((in[x] & 15) << 4);
  }
  return packed;
}

// The window that reaches `rows` rows of `rowBytes` back (with the filter byte of each), as
// zlib's window bits: 9 to 15.
int WindowBitsFor(size_t rows, size_t rowBytes) {
  int bits = 9;
  while (bits < 15 && (size_t{1} << bits) < rows * (rowBytes + 1)) ++bits;
  return bits;
}

// zlib's strongest level with its usual matching and a window of some 24 rows (8 KiB for the
// screen), best for the board's lines and text: their repeats lie a few rows apart, and the
// whole 32 KiB window packs each shot of the show some 20 bytes larger (and takes longer). A
// picture that packs to under 1 % of its rows is mostly one colour: matching that leaves more to
// the Huffman codes, over twice the window and in blocks of 2,048 symbols whose codes follow the
// few places where something is drawn, packs such a picture smaller still, and costs little
// more on it, so it is tried as well and the smaller kept.
std::string EncodeIndexed(std::vector<uint8_t>& png, std::span<const uint8_t> pixels, int width,
                          int height) {
  const spng_plte plte = Palette();
  std::vector<uint8_t> image = PackedIndices(pixels, width, height);
  const size_t rowBytes = (static_cast<size_t>(width) + 1) / 2;
  const int windowBits = WindowBitsFor(24, rowBytes);
  Layout layout{SPNG_COLOR_TYPE_INDEXED, 4, &plte, Z_DEFAULT_STRATEGY, windowBits, 8};
  if (std::string error = EncodeToMemory(png, image, width, height, layout); !error.empty())
    return error;
  if (png.size() * 100 >= image.size()) return {};
  std::vector<uint8_t> other;
  layout.strategy = Z_FILTERED;
  layout.windowBits = std::min(windowBits + 1, 15);
  layout.memLevel = 5;
  if (std::string error = EncodeToMemory(other, image, width, height, layout); !error.empty())
    return error;
  if (other.size() < png.size()) png.swap(other);
  return {};
}

std::string WriteWhole(const std::string& path,
                       const std::function<std::string(AtomicFile&)>& encode) {
  AtomicFile file;
  if (std::string error = file.Open(path); !error.empty()) return error;
  // Leaving here skips Commit, so a failed encode never replaces what stands at the path.
  if (std::string error = encode(file); !error.empty()) return error;
  return file.Commit();
}
}  // namespace

std::string EncodeIndexedPng(AtomicFile& file, std::span<const uint8_t> pixels, int width,
                             int height) {
  std::vector<uint8_t> png;
  if (std::string error = EncodeIndexed(png, pixels, width, height); !error.empty())
    file.Fail(std::string_view(error));  // Fail keeps the file's own failure, if it had one
  file.Write(png);
  return file.Error();
}

std::string EncodeIndexedPng(std::vector<uint8_t>& png, std::span<const uint8_t> pixels, int width,
                             int height) {
  return EncodeIndexed(png, pixels, width, height);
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
    std::vector<uint8_t> png;
    const Layout layout{SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, nullptr, -1};
    if (std::string error = EncodeToMemory(png, image, width, height, layout); !error.empty())
      file.Fail(std::string_view(error));
    file.Write(png);
    return file.Error();
  });
}

}  // namespace karvellon
