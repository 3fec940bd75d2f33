/*
 * Runs small programs on a Machine whose host records tones, silences, failures and exits, then
 * checks those records against virtual time. Machine::Run is left by a ProgramExit exception,
 * whether the program returns, ends itself, faults or is broken off, and RunToExit turns that into
 * a status. The host takes part through callbacks: Sync answers with the time of the next sync and
 * may type keys, and KeyWanted tells it that the program waits for one.
 */
#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/console_reader.hpp"
#include "support/test_host.hpp"

namespace karvellon {
namespace {

using testing::ReadRow;
using testing::TestHost;

constexpr KeyPress kCtrlBreak{0, 0x46, false, true};

// Also notes when the program began to wait for its key.
class WaitTimingHost : public TestHost {
 public:
  // The call is passed on so that TestHost's own handling still takes place.
  void KeyWanted(Nanos now) override {
    keyWantedAt.push_back(now);
    TestHost::KeyWanted(now);
  }
  std::vector<Nanos> keyWantedAt;
};

// Runs `program` on the machine the way an app does; gives the exit status.
int RunToExit(Machine& machine, const std::function<void()>& program) {
  // If Run returns, the test fails, and -1 cannot pass for the status 0 that the tests expect.
  try {
    machine.Run(program);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  ADD_FAILURE() << "Run returned";
  return -1;
}

class MachineTest : public ::testing::Test {
 protected:
  // Gives the first failure the host was told of, or empty text if there was none. A fault also
  // exits with status 0, so the status alone does not show one.
  std::string Failure(const std::function<void()>& program) {
    const int status = RunToExit(machine_, [&] {
      machine_.EnterGraphicsMode();
      program();
    });
    EXPECT_EQ(status, 0);
    return host_.failures.empty() ? "" : host_.failures.front();
  }

  // Declared before machine_, because members are built in this order and destroyed in reverse:
  // the host is there for as long as the machine.
  WaitTimingHost host_;
  Machine machine_{host_};
};

// 36 is one below 37, which a later test plays, and the fault must come before any tone reaches
// the host.
TEST_F(MachineTest, ToneFrequencyLimits) {
  EXPECT_EQ(Failure([&] { machine_.PlayTone(36, 1); }), kIllegalFunctionCall);
  EXPECT_TRUE(host_.tones.empty());
}

TEST_F(MachineTest, NegativeFrequencyIsIllegal) {
  EXPECT_EQ(Failure([&] { machine_.PlayTone(-1, 1); }), kIllegalFunctionCall);
}

// 65535 ticks are accepted in the next tone test, so 65536 is the first duration too long.
TEST_F(MachineTest, ToneDurationLimits) {
  EXPECT_EQ(Failure([&] { machine_.PlayTone(440, 65536); }), kIllegalFunctionCall);
}

TEST_F(MachineTest, NegativeDurationIsIllegal) {
  EXPECT_EQ(Failure([&] { machine_.PlayTone(440, -1); }), kIllegalFunctionCall);
}

TEST_F(MachineTest, AcceptedTonesQueueAndTheNextWaitsInVirtualTime) {
  machine_.EnterGraphicsMode();
  const Nanos start = machine_.Clock().Now();
  machine_.PlayTone(37, 1);
  EXPECT_EQ(machine_.Clock().Now(), start) << "PlayTone must not wait for its own tone";
  // The first tone is still sounding, so this call waits for its end before queuing its own; the
  // two calls after it do the same.
  machine_.PlayTone(32767, 2);
  machine_.PlayTone(0, 1);  // a silent tone still takes its time
  machine_.PlayTone(1000, 65535);
  ASSERT_EQ(host_.tones.size(), 4u);
  // Adding 0.5 before the cast rounds to the nearest nanosecond, where the cast alone would cut
  // the fraction off.
  const Nanos tick = static_cast<Nanos>(kTickNanos + 0.5);
  EXPECT_EQ(host_.tones[0].hz, 37);
  EXPECT_EQ(host_.tones[0].start, start);
  EXPECT_EQ(host_.tones[0].end, start + tick);
  for (size_t i = 1; i < host_.tones.size(); ++i) {
    // Each was queued once the one before had finished, and no later than one step after.
    EXPECT_GE(host_.tones[i].start, host_.tones[i - 1].end) << i;
    EXPECT_LE(host_.tones[i].start, host_.tones[i - 1].end + kCosts.stepPoll) << i;
    EXPECT_EQ(host_.tones[i].queuedAt, host_.tones[i].start) << i;
  }
  EXPECT_EQ(host_.tones[1].hz, 32767);
  EXPECT_NEAR(static_cast<double>(host_.tones[1].end - host_.tones[1].start), 2 * kTickNanos, 1);
  EXPECT_EQ(host_.tones[2].hz, 0);
}

TEST_F(MachineTest, DurationZeroSilencesAndEmptiesTheQueue) {
  machine_.EnterGraphicsMode();
  machine_.PlayTone(440, 100);
  const Nanos at = machine_.Clock().Now();
  // With duration 0 the call neither waits for the 100 ticks still queued nor faults on 36, which
  // is illegal with duration 1.
  machine_.PlayTone(36, 0);  // the frequency is not looked at
  ASSERT_FALSE(host_.silences.empty());
  EXPECT_EQ(host_.silences.back(), at);
  machine_.PlayTone(880, 1);
  EXPECT_EQ(machine_.Clock().Now(), at) << "nothing left to wait for";
  ASSERT_EQ(host_.tones.size(), 2u);
  EXPECT_EQ(host_.tones[1].start, at);
}

// The first tone plays to its end before 20 is refused. Were the check made first, the fault would
// silence that tone early and the first silence would lie before its end.
TEST_F(MachineTest, FrequencyIsCheckedAfterTheWait) {
  const std::string failure = Failure([&] {
    machine_.PlayTone(440, 10);
    machine_.PlayTone(20, 1);
  });
  EXPECT_EQ(failure, kIllegalFunctionCall);
  ASSERT_EQ(host_.tones.size(), 1u);
  ASSERT_FALSE(host_.silences.empty());
  EXPECT_GE(host_.silences.front(), host_.tones[0].end);
}

TEST_F(MachineTest, BreakDuringACountedPause) {
  int passes = 0;
  Nanos breakAt = 0;
  host_.waitKeys.push_back(KeyPress{'q', 0x10});
  const int status = RunToExit(machine_, [&] {
    machine_.EnterGraphicsMode();
    machine_.PlayTone(440, 1000);
    for (int pass = 0; pass < 100000; ++pass) {
      machine_.StepPoll();
      ++passes;
      // Passes count from 0, so 501 are done when the break is typed. The next StepPoll must leave
      // by exception before its pass is counted.
      if (pass == 500) {
        host_.Type(KeyPress{'a', 0x1E});
        host_.Type(kCtrlBreak);
        breakAt = machine_.Clock().Now();
      }
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(passes, 501) << "the break is taken at the very next step";
  EXPECT_EQ(ReadRow(host_.exitPicture, 1), "*Break*");
  EXPECT_EQ(ReadRow(host_.exitPicture, 2), "Hit any key to return to system");
  EXPECT_EQ(ReadRow(host_.exitPicture, 3), "") << "the key is not echoed";
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_EQ(host_.exits, std::vector<int>{0});
  EXPECT_EQ(host_.restored, 1);
  EXPECT_FALSE(machine_.Surface().InGraphicsMode());
  ASSERT_FALSE(host_.silences.empty());
  EXPECT_LT(host_.silences.front(), host_.tones[0].end) << "the tone is cut short";
  // The a typed ahead of the break does not spare the wait: the program still asks for a key,
  // once.
  ASSERT_EQ(host_.keyWantedAt.size(), 1u);
  // The short delay: 200 x 1000 passes, about 0.2 s.
  EXPECT_GE(host_.keyWantedAt[0] - breakAt, 200'000'000);
  EXPECT_LT(host_.keyWantedAt[0] - breakAt, 250'000'000);
  EXPECT_EQ(host_.stages.back(), "end");
}

// Syncs every `every` ns of virtual time, noting when; types Ctrl+Break inside the sync that
// comes at or after `breakFrom`.
class SyncLogHost : public TestHost {
 public:
  // The result is the time the next sync is due, and typed keeps the break to a single key press
  // however many syncs follow.
  Nanos Sync(Nanos now) override {
    syncs.push_back(now);
    if (!typed && now >= breakFrom) {
      typed = true;
      Type(kCtrlBreak);
    }
    return now + every;
  }
  Nanos every = 0;
  Nanos breakFrom = std::numeric_limits<Nanos>::max();
  bool typed = false;
  std::vector<Nanos> syncs;
};

struct PollRun {
  std::vector<Nanos> syncs;
  std::vector<std::string> stages;
  Nanos end = 0;  // the clock after the program's exit
  int64_t passed = 0;
};

// `count` polls after a start-up charge, one by one or in one StepPolls call.
PollRun Polls(bool batched, Nanos every, Nanos breakFrom, Nanos startCharge, int64_t count) {
  SyncLogHost host;
  host.every = every;
  host.breakFrom = breakFrom;
  Machine machine(host);
  PollRun run;
  RunToExit(machine, [&] {
    machine.EnterGraphicsMode();
    // The charge shifts the polls against the sync times, so that syncs fall at different places
    // between two polls.
    machine.Clock().Charge(startCharge);
    machine.BeginStage("pause");
    if (batched) {
      // The count goes out through run.passed because a break leaves StepPolls by exception, when
      // a return value would be lost. It must count completed polls, as the loop below does by
      // adding one after StepPoll has returned.
      machine.StepPolls(count, run.passed);
    } else {
      for (; run.passed < count; ++run.passed) machine.StepPoll();
    }
  });
  // Read after the exit, so time spent on closing the program is compared too.
  run.end = machine.Clock().Now();
  run.syncs = host.syncs;
  run.stages = host.stages;
  return run;
}

TEST(StepPolls, SyncAndBreakAtTheSameVirtualTimesAsPollingOneByOne) {
  struct Case {
    Nanos every, breakFrom, startCharge;
    int64_t count;
  };
  // Syncs rarer and more often than a poll, landing on a poll and between polls; a break early,
  // late, on the last poll's sync and never; no polls at all.
  const Case cases[] = {
      {40'000'000, std::numeric_limits<Nanos>::max(), 0, 34'000},
      {40'000'000, 150'000'000, 123, 1'000},
      {1'000'000, std::numeric_limits<Nanos>::max(), 7, 1'000},
      {50'000, 30'000'000, 0, 1'000},
      {200'000, 41'200'000, 0, 200},
      {10'000'000, 5'000'000'000, 99'999, 34'000},
      {10'000'000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "every " << c.every << " break from " << c.breakFrom << " count " << c.count);
    // Polling one by one is the yardstick, so no expected times are written down here. With a
    // count of 0 that loop never polls, and the batched call must leave passed at 0 as well.
    const PollRun single = Polls(false, c.every, c.breakFrom, c.startCharge, c.count);
    const PollRun batched = Polls(true, c.every, c.breakFrom, c.startCharge, c.count);
    EXPECT_EQ(batched.syncs, single.syncs);
    EXPECT_EQ(batched.stages, single.stages);
    EXPECT_EQ(batched.passed, single.passed);
    EXPECT_EQ(batched.end, single.end);
  }
}

TEST_F(MachineTest, FailureStopText) {
  host_.waitKeys.push_back(KeyPress{'x', 0x2D});
  const std::string failure = Failure([&] {
    machine_.BeginStage("tour");
    machine_.Console().LocateCursor(8, 51);
    // The field takes 13 columns, twelve marks and the comma, so 25,000 stands after 7 blanks. The
    // cursor is left partway along row 8, and the stop text must end that row and leave row 9
    // blank before its message in row 10.
    machine_.Console().PrintFormatted("############,", 25000);
    RaiseFault(kOverflow);
  });
  EXPECT_EQ(failure, kOverflow);
  const std::vector<uint8_t>& picture = host_.exitPicture;
  EXPECT_EQ(ReadRow(picture, 8), std::string(50, ' ') + "       25,000");
  EXPECT_EQ(ReadRow(picture, 9), "");
  EXPECT_EQ(ReadRow(picture, 10), "Overflow in tour");
  EXPECT_EQ(ReadRow(picture, 11), "");
  EXPECT_EQ(ReadRow(picture, 12), "Hit any key to return to system");
  EXPECT_EQ(ReadRow(picture, 13), "");
  EXPECT_EQ(host_.keyWantedAt.size(), 1u);
  EXPECT_EQ(host_.exits, std::vector<int>{0});
  EXPECT_EQ(host_.restored, 1);
}

TEST_F(MachineTest, FailureBeforeTheModeSwitchWritesToTheTextStream) {
  std::ostringstream text;
  machine_.Console().SetTextModeStream(text);
  // The macro runs before graphics mode is entered, which is the fault. No stage was begun, so the
  // message names "start".
  const int status = RunToExit(machine_, [&] { machine_.RunMacro("U10"); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text.str(), "\nIllegal function call in start\n\nHit any key to return to system\n");
  EXPECT_EQ(host_.keyWantedAt.size(), 1u);
  EXPECT_EQ(host_.exits, std::vector<int>{0});
}

TEST_F(MachineTest, EndProgramRestoresAndWaitsForNothing) {
  const int status = RunToExit(machine_, [&] {
    machine_.EnterGraphicsMode();
    // This tone is still sounding when the program ends, so the one silence expected below is the
    // exit cutting it off.
    machine_.PlayTone(440, 100);
    machine_.Console().PrintLine("x");
    machine_.EndProgram();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadRow(host_.exitPicture, 1), "x");
  EXPECT_EQ(ReadRow(host_.exitPicture, 2), "") << "nothing is written at the end";
  EXPECT_TRUE(host_.keyWantedAt.empty());
  EXPECT_TRUE(host_.failures.empty());
  EXPECT_EQ(host_.restored, 1);
  EXPECT_EQ(host_.silences.size(), 1u);
  EXPECT_FALSE(machine_.Surface().InGraphicsMode());
  EXPECT_EQ(host_.exits, std::vector<int>{0});
}

TEST_F(MachineTest, ProgramThatFinishesEndsAsEndProgramDoes) {
  EXPECT_EQ(RunToExit(machine_, [&] { machine_.EnterGraphicsMode(); }), 0);
  EXPECT_EQ(host_.restored, 1);
  EXPECT_TRUE(host_.keyWantedAt.empty());
}

TEST_F(MachineTest, ClearScreenHomesTheCursor) {
  machine_.EnterGraphicsMode();
  machine_.Console().LocateCursor(12, 40);
  machine_.Console().Write("x");
  // Wiping the x is not enough: without homing, the next text would carry on in row 12.
  machine_.ClearScreen();
  EXPECT_EQ(machine_.Console().Row(), 1);
  EXPECT_EQ(machine_.Console().Column(), 1);
  EXPECT_EQ(ReadRow(machine_.Surface().Pixels(), 12), "");
}

TEST_F(MachineTest, PollKeyReportsReturnedKeysOnly) {
  machine_.EnterGraphicsMode();
  EXPECT_EQ(machine_.PollKey(), "");
  // Page Up uses up a poll of its own, so F1 comes with the next one. Neither the empty poll nor
  // the dropped key is reported to the host.
  host_.Type(KeyPress{0, 0x49});  // Page Up: dropped
  host_.Type(KeyPress{0, 0x3B});  // F1
  EXPECT_EQ(machine_.PollKey(), "");
  EXPECT_EQ(machine_.PollKey(), std::string("\0\x3B", 2));
  EXPECT_EQ(host_.keysReturned, std::vector<std::string>{std::string("\0\x3B", 2)});
}

}  // namespace
}  // namespace karvellon
