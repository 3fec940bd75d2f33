// The emulated machine the title sequence runs on: surface, macro language, console, keyboard
// and speaker over one virtual clock and one host, plus the step poll, the end and the
// failure stop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/host.hpp"
#include "machine/clock.hpp"
#include "machine/console.hpp"
#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "machine/keyboard.hpp"
#include "machine/macro.hpp"
#include "machine/surface.hpp"
#include "machine/tone.hpp"

namespace karvellon {

class Machine {
 public:
  explicit Machine(Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& HostDevice() { return host_; }
  VirtualClock& Clock() { return clock_; }
  DrawingSurface& Surface() { return surface_; }
  MacroLanguage& Macro() { return macro_; }
  TextConsole& Console() { return console_; }
  Keyboard& Keys() { return keyboard_; }

  // Runs `program`, then EndProgram; a Fault raised inside ends in the failure stop. Never
  // returns: it ends by throwing ProgramExit.
  [[noreturn]] void Run(const std::function<void()>& program);

  // Before every step of the title sequence: a counter add and one compare while nothing is
  // pending; a pending break request stops the program with "*Break*".
  void StepPoll() {
    if (clock_.AdvancePoll(kCosts.stepPoll)) StepPollSlow();
  }

  // `count` StepPolls in a row with nothing between them, at the cost of a few: the polls that
  // only count are passed in one step, and each poll that can act (a sync due, a pending break)
  // runs as StepPoll runs it, at the same virtual time. `passed` counts the polls done before
  // the call returned or one of them stopped the program.
  void StepPolls(int64_t count, int64_t& passed) {
    passed = 0;
    while (passed < count) {
      passed += clock_.SkipQuietPolls(kCosts.stepPoll, count - passed);
      if (passed == count) return;
      StepPoll();
      ++passed;
    }
  }

  // Device services of the title sequence.
  void EnterGraphicsMode();
  void ClearScreen();
  void RunMacro(std::string_view macro) { macro_.RunMacro(macro); }
  std::string Reference(const std::string& variable) { return macro_.Reference(variable); }
  // Runs a stored macro string as the title sequence and the lettering run them: "X" and the
  // string's reference, a sub-string call, so it runs with its contents as they are now.
  void RunByReference(const std::string& variable) { macro_.RunByReference(variable); }
  // Frequency in Hz (16-bit), duration in clock ticks; waits for the previous tone.
  void PlayTone(int hz, double ticks);
  std::string PollKey();

  // Names where a fault arises, for the failure stop's location suffix; also a stage event.
  void BeginStage(std::string_view name);
  std::string_view Stage() const { return stage_; }

  [[noreturn]] void EndProgram();
  [[noreturn]] void FailureStop(std::string_view message);

 private:
  void StepPollSlow();
  [[noreturn]] void StopAfterMessage();
  void RestoreEverything();

  Host& host_;
  VirtualClock clock_;
  DrawingSurface surface_;
  MacroLanguage macro_;
  TextConsole console_;
  Keyboard keyboard_;
  ToneQueue tones_;
  std::string stage_ = "start";
  bool ended_ = false;
};

}  // namespace karvellon
