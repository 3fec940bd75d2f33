// The keyboard as the program sees it: the handler that sees every key press (and raises the
// break request for control + Break), the buffer of waiting keys, and the key poll's filter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/host.hpp"
#include "machine/clock.hpp"

namespace karvellon {

// A waiting key as the buffer holds it: a character, or 0 and an extended key's code.
struct BufferedKey {
  uint8_t character = 0;
  uint8_t scanCode = 0;
  friend bool operator==(const BufferedKey&, const BufferedKey&) = default;
};

class Keyboard final : public KeyboardHandler {
 public:
  explicit Keyboard(VirtualClock& clock) : clock_(clock) {}

  void HandleKeyPress(const KeyPress& key) override;

  // The key poll: "" when nothing waits; one character; or a zero byte and the code of an
  // extended key it returns. Extended keys it does not return are taken out and dropped.
  std::string PollKey();

  bool BreakPending() const { return breakPending_; }
  // Takes the break request; true if one was pending.
  bool TakeBreak();
  void Clear();
  bool Empty() const { return count_ == 0; }
  size_t Count() const { return count_; }

  // Like a PC's: fifteen keys wait at most; a key typed into a full buffer is dropped.
  static constexpr size_t kCapacity = 15;

 private:
  std::optional<BufferedKey> Take();

  VirtualClock& clock_;
  std::array<BufferedKey, kCapacity> keys_{};
  size_t head_ = 0;
  size_t count_ = 0;
  bool breakPending_ = false;
};

// Whether the key poll returns this extended key (true) or drops it (false).
bool PollReturnsExtended(uint8_t scanCode);

}  // namespace karvellon
