// The graphics macro language: one-letter commands of pen moves, strokes, colour, scale, turn,
// flood paint and sub-string calls, run on the drawing surface. Faults throw; see fault.hpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine/macro_decode.hpp"
#include "machine/surface.hpp"

namespace karvellon {

class MacroLanguage {
 public:
  explicit MacroLanguage(DrawingSurface& surface);

  // The three-character reference (type code 3, then a 16-bit handle, low byte first) that
  // names `variable` after "X". The variable must outlive its reference (or be released first);
  // what "X" runs is the variable's contents at the moment it executes. Asking twice gives the
  // same reference. More than 65,536 live references is "Out of memory".
  std::string Reference(const std::string& variable);
  // Frees the handle of a variable that is going away (working strings of one call), so that
  // the next Reference may reuse it. "X" with a freed handle is an "Illegal function call".
  void Release(const std::string& variable);

  // Runs one macro string. Each string is decoded (macro_decode.hpp) before any of it runs:
  // the given one at every run, a string "X" calls when its bytes differ from those it had at
  // the last call of its handle.
  //
  // Choices the language leaves open:
  // - a number above 32767 in size is an "Illegal function call", as soon as its digits pass it;
  // - so is a move whose target leaves the 16-bit range, before anything is drawn;
  // - a sign with nothing after it ("U-" at the end) needs a number and so is an error;
  // - "A" turns by 90 times the low 8 bits of its number;
  // - "X" with a handle that names no variable is an "Illegal function call".
  void RunMacro(std::string_view macro);
  // RunMacro of "X" and the reference of `variable`, a sub-string call, so that the variable
  // runs with its contents as they are now. The two operations of that text are written
  // without reading it.
  void RunByReference(const std::string& variable);

  // Every command a run reads counts one, and so does the end of every string it runs: the
  // measure of a run's own work, for tools that must stop a string that multiplies its work.
  uint64_t CommandCount() const { return commands_; }
  // Calls `watcher` between two commands once the count has reached the watch point `at`; the
  // count then includes the command about to be read. The watcher moves the point on (WatchAt)
  // or throws to end the run before that command. The title sequence sets none.
  void SetWatcher(std::function<void()> watcher, uint64_t at) {
    watcher_ = std::move(watcher);
    WatchAt(at);
  }
  void WatchAt(uint64_t at) {
    userWatchAt_ = at;
    watchAt_ = std::min(userWatchAt_, stepWatchAt_);
  }

  // Steps: every command letter the runs read, with its arguments ("B" and "N" are steps of
  // their own, so is an "X" and each command of the string it calls). The end of a string is
  // none, and neither is a command that a watcher stopped before it ran. A command that fails
  // counts: it was begun.
  uint64_t StepCount() const { return commands_ - notSteps_; }
  // Stops the runs after `steps` steps, as if their text ended there: reading the next step
  // throws StepsDone, in this run or any later one. The ends of strings still run.
  void StopAfterSteps(uint64_t steps);
  struct StepsDone {};

  // Where the last RunMacro that ended by an exception stopped, so that a tool can point at it.
  struct StopPlace {
    const char* text;  // which string: compare it with strings still alive, never read it
    size_t size;
    size_t offset;  // the command there: the failing one, or the "X" that called the next
  };
  struct StopSite {
    std::vector<StopPlace> chain;  // the macro given to RunMacro, then each string it called
    std::string innermost;         // a copy of the last string of the chain
  };
  // The chain is empty after a RunMacro that ended normally.
  const StopSite& LastStop() const { return lastStop_; }
  // Inside a watcher: where the run is, the command about to be read, as LastStop would give it
  // if the run stopped there, but without the copy of the innermost string (its text is the
  // chain's last place, alive while the run is). Empty outside a run.
  void CurrentSite(std::vector<StopPlace>& chain) const;

  // How deep "X" calls nest before "Out of stack space". Nested strings are kept on an explicit
  // stack of this size, never on the machine stack, so a string that calls itself fails cleanly.
  static constexpr int kMaxNesting = 64;

  // The largest size of a number in a macro string.
  static constexpr int kMaxNumber = kMaxMacroNumber;

 private:
  class Run;

  // A handle's string and the decoded form of the contents it had when "X" last ran it.
  struct Handle {
    const std::string* variable = nullptr;  // nullptr once released
    std::string decodedText;
    std::vector<MacroOp> ops;
  };
  const std::string* Resolve(uint16_t handle) const {
    return handle < handles_.size() ? handles_[handle].variable : nullptr;
  }
  // The operations of the string a live handle names as it is now, decoded again only when its
  // bytes are not the ones decoded last.
  const MacroOp* Decoded(uint16_t handle);

  // Runs `ops`, the decoded form of `macro`, as RunMacro runs it; the buffer is runOps_'s.
  void RunDecoded(std::string_view macro, std::vector<MacroOp>& ops);

  // At the watch point, with the command about to be read counted; `step` says whether it is a
  // step (not the end of a string).
  void Watch(bool step);

  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  DrawingSurface& surface_;
  std::vector<Handle> handles_;  // by handle
  std::unordered_map<const std::string*, uint16_t> handleOf_;
  std::priority_queue<uint16_t, std::vector<uint16_t>, std::greater<>> freed_;  // lowest on top
  std::vector<MacroOp> runOps_;  // the decoded form of the string given to RunMacro
  uint64_t commands_ = 0;
  uint64_t notSteps_ = 0;  // commands counted that are no step: see StepCount
  // The run looks at one watch point: the nearer of the watcher's and the step limit's.
  uint64_t watchAt_ = kNever;
  uint64_t userWatchAt_ = kNever;
  uint64_t stepWatchAt_ = kNever;
  uint64_t stepLimit_ = kNever;
  std::function<void()> watcher_;
  const Run* running_ = nullptr;  // the RunMacro going on, for CurrentSite
  StopSite lastStop_;
};

}  // namespace karvellon
