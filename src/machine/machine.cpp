#include "machine/machine.hpp"

#include <algorithm>

namespace karvellon {

Machine::Machine(Host& host)
    : host_(host),
      clock_(&host),
      surface_(clock_),
      macro_(surface_),
      console_(surface_),
      keyboard_(clock_),
      tones_(clock_, host) {
  host_.Attach(surface_.Pixels(), keyboard_);
}

void Machine::Run(const std::function<void()>& program) {
  try {
    program();
  } catch (const Fault& fault) {
    FailureStop(fault.message);
  }
  EndProgram();
}

void Machine::BeginStage(std::string_view name) {
  stage_ = name;
  host_.OnStage(clock_.Now(), name);
}

void Machine::EnterGraphicsMode() {
  host_.OpenDisplay();
  surface_.EnterGraphicsMode();
  console_.Home();
  clock_.Charge(kCosts.clearScreen);
}

void Machine::ClearScreen() {
  surface_.ClearScreen();
  console_.Home();
  clock_.Charge(kCosts.clearScreen);
}

void Machine::PlayTone(int hz, double ticks) {
  // The checks in their order: duration first, silence, then the wait, then the frequency.
  if (!(ticks >= 0 && ticks <= 65535)) RaiseFault(kIllegalFunctionCall);
  if (ticks == 0) {
    tones_.Silence();
    return;
  }
  while (tones_.Busy(clock_.Now())) {
    StepPoll();
    // Land on the previous tone's end rather than past it, so tones follow without a gap.
    const Nanos left = tones_.End() - clock_.Now();
    if (left > 0) clock_.Charge(std::min(left, kCosts.toneWaitSlice));
  }
  if (hz != 0 && (hz < 37 || hz > 32767)) RaiseFault(kIllegalFunctionCall);
  tones_.Queue(hz, ticks);
}

std::string Machine::PollKey() {
  std::string key = keyboard_.PollKey();
  if (!key.empty()) host_.OnKey(clock_.Now(), key);
  return key;
}

void Machine::StepPollSlow() {
  clock_.SyncIfDue();
  if (!keyboard_.TakeBreak()) return;
  clock_.PollTaken();
  keyboard_.Clear();
  console_.Write("*Break*");
  BeginStage("end");
  StopAfterMessage();
}

void Machine::RestoreEverything() {
  if (ended_) return;
  ended_ = true;
  tones_.Silence();
  surface_.LeaveGraphicsMode();
  host_.RestoreDisplay();
}

void Machine::EndProgram() {
  BeginStage("end");
  RestoreEverything();
  host_.OnExit(clock_.Now(), 0);
  throw ProgramExit{0};
}

void Machine::FailureStop(std::string_view message) {
  const std::string where = stage_;
  BeginStage("end");
  host_.OnFailure(clock_.Now(), message);
  // Before the mode switch the console has no cells and writes this to stderr instead.
  console_.NewLine();
  console_.Write(message);
  console_.Write(" in ");
  console_.Write(where);
  console_.NewLine();
  StopAfterMessage();
}

void Machine::StopAfterMessage() {
  tones_.Silence();
  console_.NewLine();
  console_.Write("Hit any key to return to system");
  // The short delay counts without polling: a break now would have nowhere else to go.
  for (int pass = 0; pass < 200 * 1000; ++pass) clock_.Charge(kCosts.delayPass);
  keyboard_.Clear();
  host_.KeyWanted(clock_.Now());
  while (keyboard_.Empty()) clock_.Charge(kCosts.keyWaitSlice);
  keyboard_.Clear();  // the key is taken and not echoed
  console_.NewLine();
  RestoreEverything();
  host_.OnExit(clock_.Now(), 0);
  throw ProgramExit{0};
}

}  // namespace karvellon
