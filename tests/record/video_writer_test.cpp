/*
 * Writes short videos through VideoWriter and decodes them again, to compare pictures, times, key
 * frames, codecs and sound with what went in. Each such test opens the writer on a descriptor it
 * owns, gives it for each frame a picture or a repeat and then that frame's sound, closes the
 * writer before the descriptor, and only then reads the file. ToneTrack makes the samples, and
 * HearTones finds the tones again in the decoded sound. The remaining tests need no decoding: they
 * cover the container chosen by a path, a failed write, pipes and refused settings.
 */
#include "record/video/video_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "record/tone_samples.hpp"
#include "support/video_reader.hpp"

namespace karvellon {
namespace {

using testing::DecodeVideo;
using testing::HearTones;

// Only the last extension of the last path component counts, in either letter case: the folder
// dir.mp4 plays no part, and show.mp4.part ends in .part, which names no container.
TEST(VideoContainer, ComesFromTheExtension) {
  const struct {
    const char* path;
    std::optional<VideoContainer> container;
  } cases[] = {
      {"show.mp4", VideoContainer::Mp4},   {"a/b.c/SHOW.MP4", VideoContainer::Mp4},
      {"show.webm", VideoContainer::WebM}, {"show.mkv", VideoContainer::Matroska},
      {"show.gif", std::nullopt},          {"show", std::nullopt},
      {"dir.mp4/show", std::nullopt},      {"show.mp4.part", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(VideoContainerFor(c.path), c.container) << c.path;
}

// Sixteen bands of colour, one-pixel lines of white across them every 30 rows, and in `flip`
// the bands in the other order.
std::vector<uint8_t> Bands(bool flip) {
  std::vector<uint8_t> pixels(kScreenPixels);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      // Bands are 40 pixels wide and numbered by palette index: x = 85 lies in band 2, or in
      // colour 13 when flipped.
      const int band = x / 40;
      pixels[static_cast<size_t>(y) * kScreenWidth + x] =
          y % 30 == 15 ? 15 : static_cast<uint8_t>(flip ? 15 - band : band);
    }
  return pixels;
}

// One file to write, with the codec names expected when it is read back.
struct Case {
  VideoContainer container;
  int scale;
  int fps;
  const char* extension;
  const char* videoCodec;
  const char* audioCodec;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of Case;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.extension << " x" << c.scale << " " << c.fps << " fps";
}

class VideoWriterFile : public ::testing::TestWithParam<Case> {
 protected:
  // Cases with the same extension share this path within a process, which is why TearDown removes
  // the file and the tests open it with O_TRUNC.
  std::filesystem::path path_ = std::filesystem::path(::testing::TempDir()) /
                                ("video_" + std::to_string(::getpid()) + GetParam().extension);
  void TearDown() override { std::filesystem::remove(path_); }
};

constexpr Nanos kMs = 1'000'000;

TEST_P(VideoWriterFile, HoldsThePicturesAndTheTonesAtTheirTimes) {
  const Case& c = GetParam();
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  VideoWriter writer;
  ASSERT_EQ(writer.Open(fd, path_.string(), {c.container, c.scale, c.fps}), "");

  // One second: the bands, then from frame fps/2 on the bands flipped; 440 Hz from 0.2 s to
  // 0.5 s and 131 Hz from 0.6 s to 0.9 s.
  ToneTrack track;
  track.Add(Tone{0, 200 * kMs, 500 * kMs, 440, 5.46});
  track.Add(Tone{0, 600 * kMs, 900 * kMs, 131, 5.46});
  const std::vector<uint8_t> first = Bands(false);
  const std::vector<uint8_t> second = Bands(true);
  for (int frame = 0; frame < c.fps; ++frame) {
    // New pictures come only at frames 0 and fps / 2, which are 0 and 15 at 30 fps. The two frames
    // compared after decoding, 2 and fps - 2, are therefore both repeats.
    const std::string error = frame == c.fps / 2 ? writer.AddFrame(second)
                              : frame == 0       ? writer.AddFrame(first)
                                                 : writer.RepeatFrame();
    ASSERT_EQ(error, "");
    std::string soundError;
    // The end is worked out from the frame number and not by adding up frame lengths, so rounding
    // does not pile up: at 30 fps the first frame ends at 33'333'333 ns, the last at exactly one
    // second.
    track.RenderUntil((frame + 1) * kNanosPerSecond / c.fps, [&](std::span<const int16_t> s) {
      // One rendering may call back several times; the first error is kept and no sound is added
      // after it.
      if (soundError.empty()) soundError = writer.AddSound(s);
    });
    ASSERT_EQ(soundError, "");
  }
  ASSERT_EQ(writer.Close(), "");
  // Succeeds only if the writer has left the descriptor open: closing it is the caller's task.
  ASSERT_EQ(::close(fd), 0);

  const double frame = 1.0 / c.fps;
  int checked = 0;
  double firstFrame = 0;
  const testing::DecodedVideo video = DecodeVideo(
      path_.string(), [&](int64_t index, double seconds, const std::vector<uint8_t>& rgb) {
        // Matroska's millisecond timestamps round each frame's time.
        if (index == 0) firstFrame = seconds;
        EXPECT_NEAR(seconds - firstFrame, static_cast<double>(index) * frame, 0.001) << index;
        // One frame from each half, neither of them the frame where a new picture comes in.
        if (index != 2 && index != c.fps - 2) return;
        const testing::PictureError error =
            testing::ComparePicture(rgb, c.scale, index == 2 ? first : second);
        EXPECT_LT(error.meanAbsolute, 2.0) << "frame " << index;
        EXPECT_LT(error.offColour, 0.001) << "frame " << index;
        ++checked;
      });
  // The comparisons sit in a callback, so without this count the test would pass if those frames
  // never arrived.
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(video.videoCodec, c.videoCodec);
  EXPECT_EQ(video.audioCodec, c.audioCodec);
  EXPECT_EQ(video.width, 640 * c.scale);
  EXPECT_EQ(video.height, 480 * c.scale);
  EXPECT_EQ(video.frameRate.num, c.fps);
  EXPECT_EQ(video.frameRate.den, 1);
  EXPECT_EQ(video.pixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.frames, c.fps);
  EXPECT_NEAR(video.duration, 1.0, frame);
  EXPECT_EQ(video.sampleRate, VideoWriter::kCodecSampleRate);
  EXPECT_NEAR(static_cast<double>(video.sound.size()) / video.sampleRate, 1.0, frame);

  const std::vector<testing::HeardTone> tones = HearTones(video.sound, video.sampleRate);
  // Has to stop the test on failure, as both tones are indexed below.
  ASSERT_EQ(tones.size(), 2u);
  // The sound keeps time with the picture (to a millisecond's timestamps), which starts within
  // a frame of the file's start.
  EXPECT_LT(firstFrame, frame);
  EXPECT_NEAR(tones[0].start - firstFrame, 0.2, 0.002);
  EXPECT_NEAR(tones[0].hz, 440, 2);
  EXPECT_NEAR(tones[1].start - firstFrame, 0.6, 0.002);
  EXPECT_NEAR(tones[1].hz, 131, 2);

  // WebM is Matroska with its own document type; a player tells them apart by it.
  std::ifstream in(path_, std::ios::binary);
  // The document type stands in the header at the start of the file, so a short piece is enough.
  // For an MP4 neither word may be found.
  std::string head(64, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head.find("webm") != std::string::npos, c.container == VideoContainer::WebM);
  EXPECT_EQ(head.find("matroska") != std::string::npos, c.container == VideoContainer::Matroska);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VideoWriterFile,
    ::testing::Values(Case{VideoContainer::Mp4, 2, 30, ".mp4", "h264", "aac"},
                      Case{VideoContainer::WebM, 2, 30, ".webm", "vp9", "opus"},
                      Case{VideoContainer::Matroska, 1, 25, ".mkv", "h264", "aac"},
                      Case{VideoContainer::Mp4, 3, 60, ".mp4", "h264", "aac"},
                      Case{VideoContainer::WebM, 2, 24, ".webm", "vp9", "opus"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // The + 1 skips the dot, which a test name may not contain: the first case becomes
      // mp4_x2_30fps. Names must also differ, so two cases may not agree in all three parts.
      return std::string(info.param.extension + 1) + "_x" + std::to_string(info.param.scale) + "_" +
             std::to_string(info.param.fps) + "fps";
    });

// The bands with a white box at (x, y): a picture that differs from the bands in a few rows.
std::vector<uint8_t> BandsWithBox(int x, int y) {
  // The box is 30 pixels wide and 20 high and is not clipped, so callers keep x + 30 and y + 20
  // within the screen.
  std::vector<uint8_t> pixels = Bands(false);
  for (int row = y; row < y + 20; ++row)
    std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(row) * kScreenWidth + x, 30, 15);
  return pixels;
}

// Long runs of one picture, told as repeats and as the same picture again, across the point
// where a group of pictures starts: every frame shows its picture, at its time, and a player
// finds a picture to start from at least every two seconds.
TEST_P(VideoWriterFile, RepeatedFramesShowThePictureBefore) {
  const Case& c = GetParam();
  // Only the container is taken from the case; scale and rate are fixed at 1 and 25 below, so the
  // second MP4 case would write the same video again.
  if (c.scale != 2 && c.container == VideoContainer::Mp4) GTEST_SKIP() << "one MP4 is enough";
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  VideoWriter writer;
  ASSERT_EQ(writer.Open(fd, path_.string(), {c.container, 1, 25}), "");
  const std::vector<std::vector<uint8_t>> pictures = {Bands(false), BandsWithBox(100, 50),
                                                      BandsWithBox(400, 300)};
  const int total = 125;  // five seconds
  std::vector<int> shown(total);
  for (int frame = 0; frame < total; ++frame) {
    // Picture 0 until frame 10, picture 1 (sent again each frame) until 40, then picture 2
    // told as repeats until 110, then picture 1 once more.
    const int picture = frame < 10 ? 0 : frame < 40 ? 1 : frame < 110 ? 2 : 1;
    shown[frame] = picture;
    // Frame 40 brings picture 2 itself, so the repeats are frames 41 to 109. That is 69 frames or
    // 2.76 s, longer than the two seconds allowed between key frames, so one has to fall among the
    // repeats.
    const bool repeat = frame > 40 && frame < 110;
    ASSERT_EQ(repeat ? writer.RepeatFrame() : writer.AddFrame(pictures[picture]), "") << frame;
    // A track without tones renders zeros. It is made anew for each frame and so starts at 0, and
    // the same end time gives one frame's 40 ms each time.
    ToneTrack silence;
    std::string soundError;
    silence.RenderUntil(kNanosPerSecond / 25, [&](std::span<const int16_t> s) {
      if (soundError.empty()) soundError = writer.AddSound(s);
    });
    ASSERT_EQ(soundError, "");
  }
  ASSERT_EQ(writer.Close(), "");
  ASSERT_EQ(::close(fd), 0);

  std::vector<uint8_t> before;
  double firstFrame = 0;
  const testing::DecodedVideo video = DecodeVideo(
      path_.string(), [&](int64_t index, double seconds, const std::vector<uint8_t>& rgb) {
        if (index == 0) firstFrame = seconds;
        EXPECT_NEAR(seconds - firstFrame, static_cast<double>(index) / 25, 0.001) << index;
        // A surplus frame would index past the end of shown; the frame count checked after
        // decoding reports it.
        if (index >= total) return;
        const bool runStarts = index == 0 || shown[index] != shown[index - 1];
        // The full comparison once a second catches a slow drift, which could stay under the limit
        // between neighbouring frames. Frame 0 always comes this way, so before is filled when the
        // other branch reads it.
        if (runStarts || index % 25 == 0) {
          const testing::PictureError error =
              testing::ComparePicture(rgb, 1, pictures[shown[index]]);
          EXPECT_LT(error.meanAbsolute, 2.0) << "frame " << index;
          EXPECT_LT(error.offColour, 0.001) << "frame " << index;
        } else {
          // Within a run each frame is the one before.
          double difference = 0;
          // Equal frames skip the sum over every byte.
          if (rgb != before)
            for (size_t i = 0; i < rgb.size(); ++i) difference += std::abs(rgb[i] - before[i]);
          EXPECT_LT(difference / static_cast<double>(rgb.size()), 0.5) << "frame " << index;
        }
        before = rgb;
      });
  EXPECT_EQ(video.frames, total);
  ASSERT_FALSE(video.keyFrames.empty());
  EXPECT_NEAR(video.keyFrames.front(), firstFrame, 0.001);
  for (size_t i = 1; i < video.keyFrames.size(); ++i)
    EXPECT_LE(video.keyFrames[i] - video.keyFrames[i - 1], 2.0 + 0.001) << i;
  // The loop sees only the gaps between key frames; this covers the stretch from the last one to
  // the last frame, at 4.96 s.
  EXPECT_LE(firstFrame + (total - 1) / 25.0 - video.keyFrames.back(), 2.0 + 0.001);
}

TEST(VideoWriter, AFailedWriteIsReportedWithItsReason) {
  // This Linux device can be opened, but each write to it fails with ENOSPC.
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  VideoWriter writer;
  std::string error = writer.Open(fd, "/dev/full", {VideoContainer::Matroska, 1, 25});
  const std::vector<uint8_t> picture = Bands(false);
  // Output may be held back in buffers, so the failure can show in Open, in one of the frames or
  // in Close; the first error is the one examined.
  for (int i = 0; i < 200 && error.empty(); ++i) error = writer.AddFrame(picture);
  if (error.empty()) error = writer.Close();
  ::close(fd);
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  // A writer that has failed counts as closed and takes no more frames.
  EXPECT_EQ(writer.AddFrame(picture), "no video is open");
}

TEST(VideoWriter, AnMp4WantsAFileItCanSeekInAndTheOthersGoIntoAPipe) {
  const struct {
    VideoContainer container;
    std::string error;
  } cases[] = {
      {VideoContainer::Mp4, "an MP4 needs a file it can seek in; .mkv or .webm can go to a pipe"},
      {VideoContainer::Matroska, ""},
      {VideoContainer::WebM, ""},
  };
  for (const auto& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The header is small: the pipe holds it without a reader.
    VideoWriter writer;
    // The refusal is expected from Open itself, before any frame is spent on a file that could not
    // be finished.
    EXPECT_EQ(writer.Open(ends[1], "pipe", {c.container, 1, 25}), c.error);
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

TEST(VideoWriter, RefusesBadSettings) {
  // Scales 0 and 5 and rates 24 and 61 are refused for an MP4, though a WebM case above runs at
  // 24.
  for (const VideoSettings& settings :
       {VideoSettings{VideoContainer::Mp4, 0, 30}, VideoSettings{VideoContainer::Mp4, 5, 30},
        VideoSettings{VideoContainer::Mp4, 2, 24}, VideoSettings{VideoContainer::Mp4, 2, 61}}) {
    VideoWriter writer;
    EXPECT_NE(writer.Open(-1, "x.mp4", settings), "");
  }
}

}  // namespace
}  // namespace karvellon
