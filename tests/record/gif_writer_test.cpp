#include "record/gif_writer.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/host.hpp"

namespace karvellon {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

// Named for this process, so that suites running side by side keep to their own files; each
// test removes what it made.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& name)
      : path(::testing::TempDir() + std::to_string(::getpid()) + "_" + name) {}
  ~TempFile() { std::remove(path.c_str()); }
};

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;
  bool loops = false;
  struct Frame {
    // Position and size are in screen pixels; the delay is in hundredths of a second, the unit GIF
    // stores.
    int left, top, width, height, delay;
    bool transparent;
  };
  std::vector<Frame> frames;
  std::vector<std::vector<uint8_t>> pictures;  // the screen after each frame
};

Decoded Decode(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  Decoded out;
  if (gif == nullptr) return out;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (gif->SColorMap != nullptr)
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      out.palette.push_back({c.Red, c.Green, c.Blue});
    }
  auto findLoop = [&](const ExtensionBlock* blocks, int count) {
    for (int i = 0; i + 1 < count; ++i)
      if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(blocks[i].Bytes), 11) == "NETSCAPE2.0" &&
          blocks[i + 1].ByteCount == 3 && blocks[i + 1].Bytes[0] == 1 &&
          blocks[i + 1].Bytes[1] == 0 && blocks[i + 1].Bytes[2] == 0)
        out.loops = true;
  };
  findLoop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  // Each palette entry as the number of its colour among the 16, which the pictures hold.
  std::vector<uint8_t> colourOf(256, 0);
  for (size_t i = 0; i < out.palette.size(); ++i)
    for (int colour = 0; colour < 16; ++colour)
      if (out.palette[i].r == kDefaultPalette[colour].r &&
          out.palette[i].g == kDefaultPalette[colour].g &&
          out.palette[i].b == kDefaultPalette[colour].b)
        colourOf[i] = static_cast<uint8_t>(colour);
  std::vector<uint8_t> screen(static_cast<size_t>(out.width) * out.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    if (i == 0) findLoop(image.ExtensionBlocks, image.ExtensionBlockCount);
    GraphicsControlBlock control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    const GifImageDesc& d = image.ImageDesc;
    out.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime,
                          control.TransparentColor != NO_TRANSPARENT_COLOR});
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int value = image.RasterBits[y * d.Width + x];
        if (value == control.TransparentColor) continue;
        screen[static_cast<size_t>(d.Top + y) * out.width + d.Left + x] = colourOf[value];
      }
    out.pictures.push_back(screen);
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST(GifWriter, StoresChangedAreasAndRebuildsEveryPicture) {
  const TempFile file("frames.gif");
  const std::string& path = file.path;
  std::vector<uint8_t> first(kWidth * kHeight, 1);
  first[5] = 4;
  std::vector<uint8_t> second = first;
  for (int y = 7; y <= 8; ++y)
    for (int x = 3; x <= 5; ++x) second[y * kWidth + x] = 14;
  second[8 * kWidth + 4] = 1;  // unchanged inside the changed area
  std::vector<uint8_t> third = second;
  // Every colour among the changed pixels: row 1 gets all but 1 (which it held), and the 4 of
  // row 0 turns to 1. No index is left for transparency.
  for (int i = 0; i < 16; ++i) third[kWidth + i] = static_cast<uint8_t>(15 - i);
  third[5] = 1;

  GifWriter writer;
  ASSERT_EQ(writer.Open(path, kWidth, kHeight), "");
  ASSERT_EQ(writer.AddFrame(first, 4), "");
  ASSERT_EQ(writer.AddFrame(second, 4), "");
  ASSERT_EQ(writer.AddFrame(second, 4), "");  // unchanged: the held frame lasts longer
  ASSERT_EQ(writer.AddFrame(third, 4), "");
  ASSERT_EQ(writer.Close(), "");

  const Decoded gif = Decode(path);
  EXPECT_EQ(gif.width, kWidth);
  EXPECT_EQ(gif.height, kHeight);
  // The 16 colours, each once, in whatever order.
  ASSERT_EQ(gif.palette.size(), 16u);
  for (const Rgb& colour : kDefaultPalette)
    EXPECT_EQ(std::count_if(gif.palette.begin(), gif.palette.end(),
                            [&](const Rgb& entry) {
                              return entry.r == colour.r && entry.g == colour.g &&
                                     entry.b == colour.b;
                            }),
              1);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[0].width, kWidth);
  EXPECT_EQ(gif.frames[0].height, kHeight);
  EXPECT_EQ(gif.frames[0].delay, 4);
  EXPECT_EQ(gif.frames[1].left, 3);
  EXPECT_EQ(gif.frames[1].top, 7);
  EXPECT_EQ(gif.frames[1].width, 3);
  EXPECT_EQ(gif.frames[1].height, 2);
  EXPECT_EQ(gif.frames[1].delay, 8);
  EXPECT_TRUE(gif.frames[1].transparent);
  EXPECT_EQ(gif.frames[2].top, 0);
  EXPECT_EQ(gif.frames[2].height, 2);
  EXPECT_EQ(gif.frames[2].width, kWidth);
  EXPECT_FALSE(gif.frames[2].transparent);
  ASSERT_EQ(gif.pictures.size(), 3u);
  EXPECT_EQ(gif.pictures[0], first);
  EXPECT_EQ(gif.pictures[1], second);
  EXPECT_EQ(gif.pictures[2], third);
}

// The code size byte of each image in a GIF, read from the file's blocks.
std::vector<int> CodeSizes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  std::vector<int> sizes;
  if (b.size() < 13) return sizes;
  size_t at = 13;
  if ((b[10] & 0x80) != 0) at += 3 * (2u << (b[10] & 7));
  const auto skipBlocks = [&] {
    while (at < b.size() && b[at] != 0) at += b[at] + 1u;
    ++at;
  };
  while (at < b.size() && b[at] != 0x3B) {
    if (b[at] == 0x21) {
      at += 2;
      skipBlocks();
    } else if (b[at] == 0x2C && at + 10 < b.size()) {
      const uint8_t flags = b[at + 9];
      at += 10;
      if ((flags & 0x80) != 0) at += 3 * (2u << (flags & 7));
      if (at < b.size()) sizes.push_back(b[at]);
      ++at;
      skipBlocks();
    } else {
      break;
    }
  }
  return sizes;
}

// The palette puts first the colours the show draws most: a frame that draws in blue, black,
// white and dark grey alone codes its pixels from 2 bits, one that also draws light red, light
// blue, green or yellow from 3, and only the rest need 4. A screen of the board's blue alone
// needs 2 as well.
TEST(GifWriter, AFrameInTheColoursTheShowDrawsMostTakesTheShortestCodes) {
  const TempFile file("sizes.gif");
  const struct {
    std::vector<uint8_t> colours;
    int codeSize;
  } cases[] = {
      {{0, 15, 8}, 2}, {{1, 0}, 2}, {{12, 9, 2, 14}, 3}, {{14}, 3}, {{6}, 4}, {{13, 0}, 4},
  };
  std::vector<uint8_t> picture(kWidth * kHeight, 1);
  GifWriter writer;
  ASSERT_EQ(writer.Open(file.path, kWidth, kHeight), "");
  ASSERT_EQ(writer.AddFrame(picture, 4), "");
  std::vector<std::vector<uint8_t>> pictures{picture};
  for (const auto& c : cases) {
    // Each case paints a row of its own in its colours, over the blue.
    const int y = static_cast<int>(pictures.size());
    for (int x = 0; x < kWidth; ++x) picture[y * kWidth + x] = c.colours[x % c.colours.size()];
    ASSERT_EQ(writer.AddFrame(picture, 4), "");
    pictures.push_back(picture);
  }
  ASSERT_EQ(writer.Close(), "");
  const std::vector<int> sizes = CodeSizes(file.path);
  ASSERT_EQ(sizes.size(), std::size(cases) + 1);
  EXPECT_EQ(sizes[0], 2);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(sizes[i + 1], cases[i].codeSize) << i;
  const Decoded gif = Decode(file.path);
  ASSERT_EQ(gif.pictures.size(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(gif.pictures[i], pictures[i]) << i;
}

TEST(GifWriter, AHeldFrameThatCannotWaitLongerGoesOutAndAOnePixelFrameCarriesOn) {
  const TempFile file("long.gif");
  const std::string& path = file.path;
  const std::vector<uint8_t> picture(kWidth * kHeight, 9);
  GifWriter writer;
  ASSERT_EQ(writer.Open(path, kWidth, kHeight), "");
  ASSERT_EQ(writer.AddFrame(picture, 40000), "");
  ASSERT_EQ(writer.AddFrame(picture, 40000), "");
  ASSERT_EQ(writer.Close(), "");
  const Decoded gif = Decode(path);
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].delay, 40000);
  EXPECT_EQ(gif.frames[1].width, 1);
  EXPECT_EQ(gif.frames[1].height, 1);
  EXPECT_EQ(gif.frames[1].delay, 40000);
  EXPECT_EQ(gif.pictures[1], picture);
}

TEST(GifWriter, TheFileIsCreatedWithTheUsualPermissions) {
  const TempFile file("mode.gif");
  const std::string& path = file.path;
  const mode_t saved = ::umask(022);
  GifWriter writer;
  const std::string opened = writer.Open(path, kWidth, kHeight);
  ::umask(saved);
  ASSERT_EQ(opened, "");
  ASSERT_EQ(writer.Close(), "");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(GifWriter, ReportsWhatWentWrong) {
  GifWriter writer;
  EXPECT_NE(writer.AddFrame(std::vector<uint8_t>(kWidth * kHeight), 4), "");
  const TempFile missing("no-such-folder/x.gif");
  const TempFile file("size.gif");
  EXPECT_NE(writer.Open(missing.path, kWidth, kHeight), "");
  ASSERT_EQ(writer.Open(file.path, kWidth, kHeight), "");
  EXPECT_NE(writer.AddFrame(std::vector<uint8_t>(10), 4), "");
  EXPECT_NE(writer.Extend(4), "");  // no frame yet
  EXPECT_EQ(writer.Close(), "");
  EXPECT_EQ(writer.Close(), "");
}

// A pseudo-random picture sequence, the same every run.
struct Noise {
  uint32_t state = 12345;
  int Next(int below) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(below));
  }
};

// Frames of the screen's size against the code's limits: noise that fills the code table many
// times over, few colours (the smallest code size), changes scattered over a large area (most of
// it free), a screen cleared to the colour most of it had, and every colour at once. Each
// picture must come back exactly, transparency composited.
TEST(GifWriter, EveryPictureComesBackWhateverItsCodeMustHold) {
  const TempFile file("screen.gif");
  Noise noise;
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<uint8_t> picture(kScreenPixels);
  for (uint8_t& p : picture) p = static_cast<uint8_t>(noise.Next(4));
  pictures.push_back(picture);
  for (int i = 0; i < 300; ++i)
    picture[noise.Next(kScreenPixels)] = static_cast<uint8_t>(noise.Next(3));
  pictures.push_back(picture);
  picture.assign(kScreenPixels, 1);
  for (int y = 100; y < 140; ++y)
    for (int x = 0; x < kScreenWidth; ++x) picture[y * kScreenWidth + x] = 9;
  pictures.push_back(picture);
  std::fill(picture.begin(), picture.end(), 1);
  pictures.push_back(picture);
  for (int i = 0; i < 2000; ++i)
    picture[noise.Next(kScreenPixels)] = static_cast<uint8_t>(noise.Next(16));
  pictures.push_back(picture);
  for (uint8_t& p : picture) p = static_cast<uint8_t>(noise.Next(16));
  pictures.push_back(picture);
  picture[kScreenPixels - 1] ^= 1;  // one pixel, the last
  pictures.push_back(picture);
  // Outlines drawn over a box of one colour speckled with others, some beyond what the
  // outlines' code can name: unchanged pixels between changed ones on their rows, of every
  // kind, and rows whose changes lie on one eight of pixels or across several.
  const auto at = [](int x, int y) { return static_cast<size_t>(y) * kScreenWidth + x; };
  std::fill(picture.begin(), picture.end(), 1);
  for (int y = 200; y < 330; ++y)
    for (int x = 101; x < 403; ++x) picture[at(x, y)] = 12;
  for (int i = 0; i < 500; ++i)
    picture[at(101 + noise.Next(302), 200 + noise.Next(130))] =
        static_cast<uint8_t>(noise.Next(16));
  pictures.push_back(picture);
  for (int inset = 0; inset < 60; inset += 7)
    for (int x = 101 + inset; x < 403 - inset; ++x)
      for (int y = 200 + inset; y < 330 - inset; ++y)
        if (x == 101 + inset || x == 402 - inset || y == 200 + inset || y == 329 - inset)
          picture[at(x, y)] = 9;
  picture[at(250, 265)] = 9;
  picture[at(252, 265)] = 9;
  pictures.push_back(picture);

  GifWriter writer;
  ASSERT_EQ(writer.Open(file.path, kScreenWidth, kScreenHeight), "");
  for (const std::vector<uint8_t>& p : pictures) {
    ASSERT_EQ(writer.AddFrame(p, 4), "");
    EXPECT_TRUE(writer.Shows(p));
  }
  ASSERT_EQ(writer.Close(), "");
  const Decoded gif = Decode(file.path);
  ASSERT_EQ(gif.pictures.size(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i)
    EXPECT_EQ(gif.pictures[i], pictures[i]) << "frame " << i;
  EXPECT_EQ(gif.frames[6].width, 1);
  EXPECT_EQ(gif.frames[6].height, 1);
}

TEST(GifWriter, ExtendLengthensTheLastFrameAndShowsTellsThePictureShown) {
  const TempFile file("extend.gif");
  std::vector<uint8_t> picture(kWidth * kHeight, 2);
  GifWriter writer;
  ASSERT_EQ(writer.Open(file.path, kWidth, kHeight), "");
  EXPECT_FALSE(writer.Shows(picture));
  ASSERT_EQ(writer.AddFrame(picture, 0), "");
  EXPECT_TRUE(writer.Shows(picture));
  ASSERT_EQ(writer.Extend(7), "");
  ASSERT_EQ(writer.Extend(5), "");
  std::vector<uint8_t> next = picture;
  next[3] = 6;
  EXPECT_FALSE(writer.Shows(next));
  ASSERT_EQ(writer.AddFrame(next, 1), "");
  ASSERT_EQ(writer.Extend(65535), "");  // longer than the frame may wait: a frame carries on
  ASSERT_EQ(writer.Close(), "");
  const Decoded gif = Decode(file.path);
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[0].delay, 12);
  EXPECT_EQ(gif.frames[1].delay, 1);
  EXPECT_EQ(gif.frames[2].delay, 65535);
  EXPECT_EQ(gif.frames[2].width, 1);
  EXPECT_EQ(gif.pictures[2], next);
}

}  // namespace
}  // namespace karvellon
