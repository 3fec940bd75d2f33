// The graphics macro language: one-letter commands of pen moves, strokes, colour, scale, turn,
// flood paint and sub-string calls, run on the drawing surface. Faults throw; see fault.hpp.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "display/surface.hpp"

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

  // Runs one macro string.
  //
  // Choices the language leaves open:
  // - a number above 32767 in size is an "Illegal function call", as soon as its digits pass it;
  // - so is a move whose target leaves the 16-bit range, before anything is drawn;
  // - a sign with nothing after it ("U-" at the end) needs a number and so is an error;
  // - "A" turns by 90 times the low 8 bits of its number;
  // - "X" with a handle that names no variable is an "Illegal function call".
  void RunMacro(std::string_view macro);

  // Every command a run reads counts one, and so does the end of every string it runs: the
  // measure of a run's own work, for tools that must stop a string that multiplies its work.
  uint64_t CommandCount() const { return commands_; }
  // Calls `watcher` between two commands once the count has reached the watch point `at`; the
  // watcher moves the point on (WatchAt) or throws to end the run. The title sequence sets none.
  void SetWatcher(std::function<void()> watcher, uint64_t at) {
    watcher_ = std::move(watcher);
    watchAt_ = at;
  }
  void WatchAt(uint64_t at) { watchAt_ = at; }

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

  // How deep "X" calls nest before "Out of stack space". Nested strings are kept on an explicit
  // stack of this size, never on the machine stack, so a string that calls itself fails cleanly.
  static constexpr int kMaxNesting = 64;

  // The largest size of a number in a macro string.
  static constexpr int kMaxNumber = 32767;

 private:
  class Run;

  const std::string* Resolve(uint16_t handle) const {
    return handle < handles_.size() ? handles_[handle] : nullptr;
  }

  void Watch();

  DrawingSurface& surface_;
  std::vector<const std::string*> handles_;  // by handle; nullptr once released
  std::unordered_map<const std::string*, uint16_t> byVariable_;  // the live ones
  std::set<uint16_t> freed_;
  uint64_t commands_ = 0;
  uint64_t watchAt_ = std::numeric_limits<uint64_t>::max();
  std::function<void()> watcher_;
  StopSite lastStop_;
};

}  // namespace karvellon
