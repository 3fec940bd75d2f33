#include "platform/headless/headless_host.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace karvellon {
namespace {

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
    host.OnStep(0, 23, 23, 23000);
    EXPECT_TRUE(keys.typed.empty());
    host.OnStep(0, 24, 24, 24000);
    ASSERT_EQ(keys.typed.size(), 1u);
    EXPECT_EQ(keys.typed[0].character, ' ');
  }
  keys.typed.clear();
  CaptureScript script;
  ASSERT_FALSE(AddKeyOption(script, "board=b"));
  ASSERT_FALSE(AddKeyOption(script, "start=a"));
  HeadlessHost host(script);
  host.Attach(pixels, keys);
  host.OnStage(0, "start");
  host.OnStage(0, "frame");
  host.OnStage(0, "tour");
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
  EXPECT_LE(host.Sync(kNanosPerSecond - 1), kNanosPerSecond + 1);
  EXPECT_THROW(host.Sync(kNanosPerSecond + 1), CaptureLimitReached);
}

}  // namespace
}  // namespace karvellon
