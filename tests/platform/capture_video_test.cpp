// The recorder's --video end to end: the real program, its trace and its shots against what
// FFmpeg's decoders find in the file.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/png_reader.hpp"
#include "support/video_reader.hpp"

extern char** environ;

namespace karvellon {
namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;
  long peakKilobytes = 0;
};

// Runs the recorder with `args`; its status and its peak resident memory. `environment`
// entries are added to the test's own.
Finished Capture(const std::vector<std::string>& args,
                 const std::vector<std::string>& environment = {}) {
  std::vector<std::string> all = {std::string(KARVELLON_BIN_DIR) + "/karvellon-capture"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  Finished run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return run;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

std::vector<uint8_t> ReadIndexedPng(const fs::path& path) {
  return testing::ReadPng(path.string()).indices;
}

struct TraceEvent {
  double seconds;
  std::string line;
};

std::vector<TraceEvent> ReadTrace(const fs::path& path, const std::string& event) {
  std::vector<TraceEvent> events;
  std::ifstream in(path);
  const std::regex time("^\\{\"t\":([0-9]+),");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, time)) continue;
    if (event.empty() || line.find("\"event\":\"" + event + "\"") != std::string::npos)
      events.push_back({std::stod(match[1]) / 1e6, line});
  }
  return events;
}

class CaptureVideo : public ::testing::TestWithParam<const char*> {
 protected:
  fs::path dir_;
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::path(::testing::TempDir()) / ("capture_" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
};

// At 48 frames a second a frame starts 0.3 ms after the board is complete, before the first
// tour step prints its counter: the one frame rate from 25 to 60 that catches the board alone,
// which stands for less than a millisecond of virtual time.
constexpr int kBoardFps = 48;

TEST_P(CaptureVideo, TheShowWithItsPictureAndTonesOnTime) {
  const fs::path video = dir_ / (std::string("show.") + GetParam());
  const fs::path trace = dir_ / "trace.jsonl";
  const fs::path board = dir_ / "board.png";
  ASSERT_EQ(Capture({"--video", video, "--video-fps", std::to_string(kBoardFps), "--trace", trace,
                     "--shot", "board=" + board.string()})
                .status,
            0);
  const std::vector<uint8_t> shot = ReadIndexedPng(board);
  ASSERT_EQ(shot.size(), static_cast<size_t>(kScreenPixels));
  const double end = ReadTrace(trace, "").back().seconds;
  double boardAt = 0;
  for (const TraceEvent& e : ReadTrace(trace, "stage"))
    if (e.line.find("\"name\":\"tour\"") != std::string::npos) boardAt = e.seconds;
  const double frame = 1.0 / kBoardFps;
  const auto boardFrame = static_cast<int64_t>(std::ceil(boardAt * kBoardFps));
  ASSERT_LT(static_cast<double>(boardFrame) * frame - boardAt, 0.0005)
      << "no frame starts while the board stands alone";

  bool compared = false;
  double firstFrame = 0;
  const testing::DecodedVideo decoded = testing::DecodeVideo(
      video, [&](int64_t index, double seconds, const std::vector<uint8_t>& rgb) {
        if (index == 0) firstFrame = seconds;
        if (index != boardFrame) return;
        const testing::PictureError error = testing::ComparePicture(rgb, 2, shot);
        EXPECT_LT(error.meanAbsolute, 2.0);
        EXPECT_LT(error.offColour, 0.001);
        std::printf("board frame: mean absolute error %.3f, off colour %.5f %%\n",
                    error.meanAbsolute, 100 * error.offColour);
        compared = true;
      });
  EXPECT_TRUE(compared);
  EXPECT_EQ(decoded.width, 1280);
  EXPECT_EQ(decoded.height, 960);
  EXPECT_EQ(decoded.frameRate.num, kBoardFps);
  EXPECT_EQ(decoded.frameRate.den, 1);
  EXPECT_EQ(decoded.pixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_NEAR(decoded.duration, end, frame);
  EXPECT_NEAR(static_cast<double>(decoded.frames) * frame, end, frame);

  // The first three tour steps' tones, heard where the trace queued them.
  const std::vector<TraceEvent> queued = ReadTrace(trace, "tone");
  const std::vector<testing::HeardTone> heard =
      testing::HearTones(decoded.sound, decoded.sampleRate);
  ASSERT_GE(queued.size(), 3u);
  ASSERT_GE(heard.size(), 3u);
  const double hz[] = {66, 131, 196};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(heard[i].hz, hz[i], 2) << "tone " << i;
    // Within a frame, as a viewer needs; in fact the encoders' delays are all taken off, and
    // the sound is as close to the picture as a millisecond's timestamps allow.
    EXPECT_NEAR(heard[i].start - firstFrame, queued[i].seconds, std::min(frame, 0.002))
        << "tone " << i;
    std::printf("tone %zu: %.3f Hz, %+.2f ms from its trace event\n", i, heard[i].hz,
                1000 * (heard[i].start - firstFrame - queued[i].seconds));
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, CaptureVideo, ::testing::Values("mp4", "webm"));

// A long recording holds no more than a short one: frames and sound go out as they come. The
// long run is 2,000 tour steps (seven minutes of video), at the smallest picture and frame rate
// to keep its cost down; anything kept per frame or per tone would show by megabytes.
TEST_F(CaptureVideo, MemoryDoesNotGrowWithTheRecordingsLength) {
  // The sanitizer's quarantine keeps freed memory back, up to 256 MB: it would look like growth.
  const std::vector<std::string> environment = {
      "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0:detect_leaks=0"};
  const auto record = [&](int steps) {
    const Finished run = Capture({"--key", "step:" + std::to_string(steps) + "=Space", "--video",
                                  dir_ / "long.mkv", "--video-scale", "1", "--video-fps", "25"},
                                 environment);
    EXPECT_EQ(run.status, 0) << steps << " steps";
    return run.peakKilobytes;
  };
  const long shortRun = record(24);
  const long longRun = record(2000);
  std::printf("peak memory: 24 steps %ld kB, 2,000 steps %ld kB\n", shortRun, longRun);
  EXPECT_LT(longRun - shortRun, 4 * 1024);
}

}  // namespace
}  // namespace karvellon
