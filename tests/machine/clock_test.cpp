/*
 * Checks when VirtualClock calls its host and how long a poll request lasts. Charges add up, and a
 * charge that crosses the point returned by the last Sync causes the next one.
 */
#include "machine/clock.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace karvellon {
namespace {

class CountingHost : public Host {
 public:
  void Attach(std::span<const uint8_t>, KeyboardHandler&) override {}
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  Nanos Sync(Nanos now) override {
    syncs.push_back(now);
    // The sync at 10 sets the next point to 110, so 60 passes without a sync.
    return now + 100;
  }
  void PlayTone(const Tone&) override {}
  void Silence(Nanos) override {}
  std::vector<Nanos> syncs;
};

TEST(VirtualClock, SyncsWhenCrossingTheNextPointTheHostAsked) {
  CountingHost host;
  VirtualClock clock(&host);
  clock.Charge(10);  // the first charge crosses 0
  clock.Charge(50);
  clock.Charge(60);  // 120 crosses 110
  EXPECT_EQ(host.syncs, (std::vector<Nanos>{10, 120}));
  EXPECT_EQ(clock.Now(), 120);
}

TEST(VirtualClock, PollRequestSurvivesASyncUntilTaken) {
  CountingHost host;
  VirtualClock clock(&host);
  EXPECT_TRUE(clock.AdvancePoll(1));  // first sync not yet made
  clock.SyncIfDue();
  EXPECT_FALSE(clock.AdvancePoll(1));
  clock.RequestPoll();
  EXPECT_TRUE(clock.AdvancePoll(1));
  clock.SyncIfDue();
  EXPECT_TRUE(clock.AdvancePoll(1));
  // The request outlasts SyncIfDue; PollTaken is what ends it.
  clock.PollTaken();
  EXPECT_FALSE(clock.AdvancePoll(1));
}

}  // namespace
}  // namespace karvellon
