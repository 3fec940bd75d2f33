/*
 * Drives the headless host by hand in place of the running program, then looks at the keys it
 * typed and the files it left. The tests fill a CaptureScript, build the host from it, attach a
 * pixel buffer and a key handler, and then report stages, steps or an exit at made-up times. Where
 * files are wanted, Finish comes last: it puts the outputs in place and returns a message for an
 * output that failed, so an empty list means success. The file tests share a fixture with a fresh
 * folder, which lets them count what is left in it.
 */
#include "platform/headless/headless_host.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace karvellon {
namespace {

// Keeps the presses in the order they arrive, so a test can check both how many there were and
// which came first.
class RecordingKeys : public KeyboardHandler {
 public:
  void HandleKeyPress(const KeyPress& key) override { typed.push_back(key); }
  std::vector<KeyPress> typed;
};

TEST(HeadlessHost, TypesScriptedKeysAtTheirMomentsAndSpaceByDefault) {
  std::vector<uint8_t> pixels(kScreenPixels);
  RecordingKeys keys;
  {
    CaptureScript script;
    HeadlessHost host(script);  // no --key: Space at step 24
    host.Attach(pixels, keys);
    // One step before the default moment nothing may be typed yet.
    host.OnStep(0, 23, 23, 23000);
    EXPECT_TRUE(keys.typed.empty());
    host.OnStep(0, 24, 24, 24000);
    ASSERT_EQ(keys.typed.size(), 1u);
    EXPECT_EQ(keys.typed[0].character, ' ');
  }
  // The recorder outlives the first host, so it is emptied before the second host's keys are
  // counted.
  keys.typed.clear();
  CaptureScript script;
  // The options are given in the reverse order of their moments. The expected 'a' before 'b' shows
  // that the moment decides, not the order of the options. ASSERT_FALSE here means that no error
  // came back.
  ASSERT_FALSE(AddKeyOption(script, "board=b"));
  ASSERT_FALSE(AddKeyOption(script, "start=a"));
  HeadlessHost host(script);
  host.Attach(pixels, keys);
  host.OnStage(0, "start");
  host.OnStage(0, "frame");
  host.OnStage(0, "tour");
  // With keys scripted, the default Space must stay away at step 24, so the count remains two.
  host.OnStep(0, 24, 24, 24000);
  ASSERT_EQ(keys.typed.size(), 2u);
  EXPECT_EQ(keys.typed[0].character, 'a');
  EXPECT_EQ(keys.typed[1].character, 'b');
  host.KeyWanted(0);  // the failure stop's wait: Space at once
  ASSERT_EQ(keys.typed.size(), 3u);
  EXPECT_EQ(keys.typed[2].character, ' ');
}

TEST(HeadlessHost, GivesUpPastTheLimit) {
  std::vector<uint8_t> pixels(kScreenPixels);
  RecordingKeys keys;
  CaptureScript script;
  script.limit = kNanosPerSecond;
  HeadlessHost host(script);
  host.Attach(pixels, keys);
  // Just below the limit Sync still returns, with a time at most one nanosecond past the limit.
  // Called with that later time, it throws.
  EXPECT_LE(host.Sync(kNanosPerSecond - 1), kNanosPerSecond + 1);
  EXPECT_THROW(host.Sync(kNanosPerSecond + 1), CaptureLimitReached);
}

class HeadlessOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("host_" + std::to_string(::getpid()));
    // Files left by an earlier run that had the same process id would upset the counts from Files.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Drops the final newline, then takes what follows the last one left: "a\nb\n" becomes "a\nb"
  // and gives "b". With a single line rfind finds nothing, and npos + 1 wraps to 0, so the whole
  // text is returned.
  static std::string LastLine(const std::string& path) {
    std::string text = Read(path);
    if (!text.empty()) text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }
  // Counts temporary files too, which is how the tests notice one that was left behind.
  size_t Files() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }

  std::filesystem::path dir_;
  // Written with an equals sign because a member initializer cannot use plain parentheses, and
  // braces would be read as a list of elements.
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(kScreenPixels);
  RecordingKeys keys_;
};

TEST_F(HeadlessOutputs, TheTraceEndsWithTheStatusTheProcessEndsWith) {
  {
    CaptureScript script;
    script.tracePath = At("own.jsonl");
    HeadlessHost host(script);
    host.Attach(pixels_, keys_);
    host.OnStage(1000, "start");
    host.OnExit(5000, 0);
    EXPECT_TRUE(host.Finish(0).empty());
    // The trace divides the reported time by 1000, so 5000 is written as 5.
    EXPECT_EQ(LastLine(At("own.jsonl")), R"({"t":5,"event":"exit","status":0})");
  }
  {
    // Cut short by the limit: no exit of the program's own, the limit's status.
    CaptureScript script;
    script.tracePath = At("limit.jsonl");
    HeadlessHost host(script);
    host.Attach(pixels_, keys_);
    host.OnStage(1000, "start");
    EXPECT_TRUE(host.Finish(3).empty());
    // With no OnExit, the exit line takes the last reported time, 1000, and the status handed to
    // Finish.
    EXPECT_EQ(LastLine(At("limit.jsonl")), R"({"t":1,"event":"exit","status":3})");
  }
  {
    // A shot that never came makes the status 1, and the trace says so.
    CaptureScript script;
    script.tracePath = At("missed.jsonl");
    ASSERT_FALSE(AddShotOption(script, "marker:30=" + At("m.png")));
    HeadlessHost host(script);
    host.Attach(pixels_, keys_);
    host.OnExit(5000, 0);
    EXPECT_EQ(host.Finish(0), std::vector<std::string>{
                                  At("m.png") + ": not written, the moment marker:30 never came"});
    // Finish was given 0, but the missed shot turns the status into 1.
    EXPECT_EQ(LastLine(At("missed.jsonl")), R"({"t":5,"event":"exit","status":1})");
  }
}

TEST_F(HeadlessOutputs, ShotsGoIntoPlaceAtTheEndTogether) {
  std::ofstream(At("board.png")) << "old";
  CaptureScript script;
  ASSERT_FALSE(AddShotOption(script, "board=" + At("board.png")));
  ASSERT_FALSE(AddShotOption(script, "exit=" + At("exit.png")));
  HeadlessHost host(script);
  host.Attach(pixels_, keys_);
  host.OpenDisplay();
  host.OnStage(0, "tour");  // the board moment: the shot is taken
  EXPECT_EQ(Read(At("board.png")), "old");
  // The two files are the old board.png and the new shot beside it; the exit shot has not been
  // taken yet.
  EXPECT_EQ(Files(), 2u) << "the board shot waits under a temporary name";
  EXPECT_TRUE(host.Finish(0).empty());
  // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison begins
  // at index 1.
  EXPECT_EQ(Read(At("board.png")).substr(1, 3), "PNG");
  // No exit was reported here, so Finish itself has to supply the exit shot.
  EXPECT_EQ(Read(At("exit.png")).substr(1, 3), "PNG");
  EXPECT_EQ(Files(), 2u);
}

TEST_F(HeadlessOutputs, AGifIsWrittenEvenWhenTheScreenNeverOpened) {
  CaptureScript script;
  script.gifPath = At("early.gif");
  HeadlessHost host(script);
  host.Attach(pixels_, keys_);
  host.OnStage(0, "start");
  EXPECT_TRUE(host.Finish(0).empty());
  int error = 0;
  GifFileType* gif = DGifOpenFileName(At("early.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  // DGifSlurp reads the whole file; the image count checked below is complete only after it.
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, kScreenWidth);
  EXPECT_EQ(gif->SHeight, kScreenHeight);
  EXPECT_EQ(gif->ImageCount, 1);
  DGifCloseFile(gif, &error);
}

TEST_F(HeadlessOutputs, AFailedOutputIsReportedAndTheOthersStillWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  CaptureScript script;
  // Linux lets this device be opened but fails writes to it with "no space left", which gives a
  // dependable write error.
  script.tracePath = "/dev/full";
  script.gifPath = At("good.gif");
  HeadlessHost host(script);
  host.Attach(pixels_, keys_);
  host.OpenDisplay();
  // Enough lines that the failure comes during the run, not at the end.
  for (int i = 0; i < 10000; ++i) host.OnStage(i, "start");
  host.OnExit(5000, 0);
  EXPECT_EQ(host.Finish(0), std::vector<std::string>{"/dev/full: No space left on device"});
  EXPECT_TRUE(std::filesystem::exists(At("good.gif")));
  // The GIF alone remains: the failed trace leaves no temporary file in the folder.
  EXPECT_EQ(Files(), 1u);
}

}  // namespace
}  // namespace karvellon
