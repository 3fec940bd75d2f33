#include "record/gif_writer.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/host.hpp"

namespace karvellon {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

// Named for this process, so that suites running side by side keep to their own files.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;
  bool loops = false;
  struct Frame {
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
        screen[static_cast<size_t>(d.Top + y) * out.width + d.Left + x] =
            static_cast<uint8_t>(value);
      }
    out.pictures.push_back(screen);
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST(GifWriter, StoresChangedAreasAndRebuildsEveryPicture) {
  const std::string path = TempPath("frames.gif");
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
  ASSERT_EQ(gif.palette.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(gif.palette[i].r, kDefaultPalette[i].r) << i;
    EXPECT_EQ(gif.palette[i].g, kDefaultPalette[i].g) << i;
    EXPECT_EQ(gif.palette[i].b, kDefaultPalette[i].b) << i;
  }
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

TEST(GifWriter, AHeldFrameThatCannotWaitLongerGoesOutAndAOnePixelFrameCarriesOn) {
  const std::string path = TempPath("long.gif");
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
  const std::string path = TempPath("mode.gif");
  std::remove(path.c_str());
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
  EXPECT_NE(writer.Open(TempPath("no-such-folder/x.gif"), kWidth, kHeight), "");
  ASSERT_EQ(writer.Open(TempPath("size.gif"), kWidth, kHeight), "");
  EXPECT_NE(writer.AddFrame(std::vector<uint8_t>(10), 4), "");
  EXPECT_EQ(writer.Close(), "");
  EXPECT_EQ(writer.Close(), "");
}

}  // namespace
}  // namespace karvellon
