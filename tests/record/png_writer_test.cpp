#include "record/png_writer.hpp"

#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/host.hpp"
#include "support/png_reader.hpp"

namespace karvellon {
namespace {

using testing::DecodedPng;
using testing::DecodePng;
using testing::ReadPng;

// Named for this process, so that suites running side by side keep to their own files; each
// test removes what it made.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& name)
      : path(::testing::TempDir() + std::to_string(::getpid()) + "_" + name) {}
  ~TempFile() { std::remove(path.c_str()); }
};

// Every colour in diagonal bands, so that neighbours differ in both halves of a byte.
std::vector<uint8_t> Bands(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = (x + 3 * y) % 16;
  return pixels;
}

// One colour with a few marks: the kind of picture the second strategy is tried on.
std::vector<uint8_t> MostlyOneColour(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 1);
  for (int i = 0; i < 40; ++i) pixels[(static_cast<size_t>(i) * 7919) % pixels.size()] = i % 16;
  return pixels;
}

void ExpectIndexed4Bit(const DecodedPng& png, const std::vector<uint8_t>& pixels, int width,
                       int height, const std::string& what) {
  ASSERT_TRUE(png.ok) << what;
  EXPECT_EQ(png.width, width) << what;
  EXPECT_EQ(png.height, height) << what;
  EXPECT_EQ(png.colourType, SPNG_COLOR_TYPE_INDEXED) << what;
  EXPECT_EQ(png.bitDepth, 4) << what;
  ASSERT_EQ(png.palette.size(), 16u) << what;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(png.palette[i].r, kDefaultPalette[i].r) << what << " entry " << i;
    EXPECT_EQ(png.palette[i].g, kDefaultPalette[i].g) << what << " entry " << i;
    EXPECT_EQ(png.palette[i].b, kDefaultPalette[i].b) << what << " entry " << i;
  }
  std::vector<uint8_t> want = pixels;
  for (uint8_t& p : want) p &= 0x0F;
  EXPECT_EQ(png.indices, want) << what;
}

TEST(PngWriter, EveryPictureDecodesToItsOwnIndicesAtFourBitsWithThePalette) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<uint8_t> pixels;
  };
  std::vector<uint8_t> high = Bands(9, 4);
  for (size_t i = 0; i < high.size(); i += 3)
    high[i] |= 0xF0;  // attributes above 15 keep their colour
  const std::vector<Case> cases = {
      {"the screen in bands", kScreenWidth, kScreenHeight, Bands(kScreenWidth, kScreenHeight)},
      {"the screen mostly one colour", kScreenWidth, kScreenHeight,
       MostlyOneColour(kScreenWidth, kScreenHeight)},
      {"an odd width: the last half byte of a row is padding", 7, 5, Bands(7, 5)},
      {"one pixel", 1, 1, {13}},
      {"a tall column", 1, 33, Bands(1, 33)},
      {"attributes above 15", 9, 4, high},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodeIndexedPng(png, c.pixels, c.width, c.height), "") << c.what;
    ExpectIndexed4Bit(DecodePng(png), c.pixels, c.width, c.height, c.what);
  }
}

TEST(PngWriter, TheFileHoldsTheSameBytesAsMemory) {
  const TempFile file("same.png");
  const std::vector<uint8_t> pixels = MostlyOneColour(kScreenWidth, kScreenHeight);
  std::vector<uint8_t> png;
  ASSERT_EQ(EncodeIndexedPng(png, pixels, kScreenWidth, kScreenHeight), "");
  ASSERT_EQ(WriteIndexedPng(file.path, pixels, kScreenWidth, kScreenHeight), "");
  std::FILE* in = std::fopen(file.path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<uint8_t> written(png.size() + 1);
  written.resize(std::fread(written.data(), 1, written.size(), in));
  std::fclose(in);
  EXPECT_EQ(written, png);
  // At four bits a pixel the screen's 153,600 bytes of rows, mostly one colour, pack into a few
  // hundred bytes; eight bits a pixel or a filter would not come near.
  EXPECT_LT(png.size(), 1000u);
}

TEST(PngWriter, RgbaPicturesKeepEverySample) {
  const TempFile file("icon.png");
  std::vector<uint8_t> rgba(5 * 3 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37);
  ASSERT_EQ(WriteRgbaPng(file.path, rgba, 5, 3), "");
  const DecodedPng png = ReadPng(file.path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.colourType, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.samples, rgba);
}

TEST(PngWriter, AFolderThatIsNotThereIsReported) {
  const TempFile file("no-such-folder/x.png");
  const std::string error = WriteIndexedPng(file.path, std::vector<uint8_t>(4), 2, 2);
  EXPECT_NE(error.find("x.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace karvellon
