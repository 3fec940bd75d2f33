#include "record/frame_pacing.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace karvellon {
namespace {

constexpr Nanos kMs = 1'000'000;

// The delays of a GIF's frames, in centiseconds.
std::vector<int> Delays(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  std::vector<int> delays;
  if (gif == nullptr) return delays;
  if (DGifSlurp(gif) == GIF_OK)
    for (int i = 0; i < gif->ImageCount; ++i) {
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, i, &control);
      delays.push_back(control.DelayTime);
    }
  DGifCloseFile(gif, &error);
  return delays;
}

TEST(GifFramePacer, FramesStartOnTheGridFromTheOpeningAndKeepTime) {
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_paced.gif";
  std::vector<uint8_t> picture(kScreenPixels, 1);
  {
    GifWriter gif;
    GifFramePacer pacer(gif);
    ASSERT_EQ(gif.Open(path, kScreenWidth, kScreenHeight), "");
    ASSERT_EQ(pacer.Start(picture, 10 * kMs), "");  // the grid: 10, 50, 90, 130, 170 ms...
    EXPECT_EQ(pacer.Next(), 50 * kMs);
    ASSERT_EQ(pacer.Look(picture, 50 * kMs), "");  // unchanged: nothing new
    picture[0] = 4;
    ASSERT_EQ(pacer.Look(picture, 70 * kMs), "");  // seen at 70: the frame starts at 50
    EXPECT_EQ(pacer.Next(), 90 * kMs);
    picture[1] = 4;
    ASSERT_EQ(pacer.Look(picture, 200 * kMs), "");  // starts at 170
    picture[2] = 4;
    ASSERT_EQ(pacer.Look(picture, 180 * kMs), "");  // within the frame shown: waits
    ASSERT_EQ(pacer.Look(picture, 215 * kMs), "");  // starts at 210
    ASSERT_EQ(pacer.Finish(picture, 1000 * kMs), "");
    ASSERT_EQ(gif.Close(), "");
  }
  // 10 to 50 ms, 50 to 170, 170 to 210, then a second at least (the end, 1000, comes sooner):
  // 1 to 5, 5 to 17, 17 to 21 and 21 to 121 cs.
  EXPECT_EQ(Delays(path), (std::vector<int>{4, 12, 4, 100}));
  std::remove(path.c_str());
}

TEST(GifFramePacer, AScreenThatNeverOpenedIsOnePictureOfAtLeastASecond) {
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_unopened.gif";
  {
    GifWriter gif;
    GifFramePacer pacer(gif);
    ASSERT_EQ(gif.Open(path, kScreenWidth, kScreenHeight), "");
    ASSERT_EQ(pacer.Finish({}, 300 * kMs), "");
    ASSERT_EQ(gif.Close(), "");
  }
  EXPECT_EQ(Delays(path), (std::vector<int>{100}));
  std::remove(path.c_str());
}

// What the video pacer asks of a video.
struct Calls final : VideoOutput {
  std::string log;
  std::string Open(int, const std::string&, const VideoSettings&) override { return {}; }
  std::string AddFrame(std::span<const uint8_t>) override {
    log += "F";
    return {};
  }
  std::string RepeatFrame() override {
    log += "r";
    return {};
  }
  std::string AddSound(std::span<const int16_t>) override { return {}; }
  std::string Close() override { return {}; }
};

TEST(VideoFramePacer, EachFrameShowsTheFirstLookAtOrAfterItsStart) {
  const VideoFramePacer thirty(30);
  EXPECT_EQ(thirty.FrameStart(1), 33'333'334);  // the first nanosecond of the frame
  EXPECT_EQ(thirty.FrameStart(30), 1000 * kMs);
  VideoFramePacer pacer(30);
  Calls video;
  const std::vector<uint8_t> picture(kScreenPixels);
  ASSERT_EQ(pacer.Look(picture, 0, video), "");
  EXPECT_EQ(video.log, "F");
  ASSERT_EQ(pacer.Look(picture, 20 * kMs, video), "");  // no frame starts
  EXPECT_EQ(pacer.Next(), 33'333'334);
  // Frames 1, 2 and 3 started by 100 ms: the first two had no look of their own.
  ASSERT_EQ(pacer.Look(picture, 100 * kMs, video), "");
  EXPECT_EQ(video.log, "FrrF");
  EXPECT_EQ(pacer.Next(), 133'333'334);
}

}  // namespace
}  // namespace karvellon
