#include "machine/keyboard.hpp"

namespace karvellon {

namespace {
constexpr uint8_t kBreakScan = 0x46;
}

bool PollReturnsExtended(uint8_t code) {
  if (code >= 0x3B && code <= 0x44) return true;  // F1 to F10
  if (code == 0x85 || code == 0x86) return true;  // F11, F12
  if (code >= 0x54 && code <= 0x71) return true;  // F1 to F10 with shift, control, alternate
  if (code >= 0x87 && code <= 0x8C) return true;  // F11, F12 with shift, control, alternate
  // Alternate with a letter: the letter keys' scan codes, Q to P, A to L, Z to M.
  if ((code >= 0x10 && code <= 0x19) || (code >= 0x1E && code <= 0x26) ||
      (code >= 0x2C && code <= 0x32))
    return true;
  switch (code) {
    case 0x47:  // Home
    case 0x48:  // Up
    case 0x4B:  // Left
    case 0x4D:  // Right
    case 0x4F:  // End
    case 0x50:  // Down
    case 0x52:  // Insert
    case 0x53:  // Delete
    case 0x73:  // control + Left
    case 0x74:  // control + Right
    case 0x75:  // control + End
    case 0x76:  // control + Page Down
    case 0x77:  // control + Home
    case 0x03:  // control + 2
    case 0x0F:  // shift + Tab
      return true;
    default:
      return false;
  }
}

void Keyboard::HandleKeyPress(const KeyPress& key) {
  if (key.character == 0 && key.scanCode == kBreakScan && key.ctrl && !key.alt) {
    breakPending_ = true;
    clock_.RequestPoll();
    return;
  }
  // Modifiers and lock keys by themselves put nothing in the buffer.
  if (key.modifierOnly || (key.character == 0 && key.scanCode == kBreakScan)) return;
  if (key.character == 0 && key.scanCode == 0) return;
  if (count_ == kCapacity) return;  // a full buffer drops the new key, as a PC's does
  keys_[(head_ + count_) % kCapacity] = BufferedKey{key.character, key.scanCode};
  ++count_;
}

std::optional<BufferedKey> Keyboard::Take() {
  if (count_ == 0) return std::nullopt;
  const BufferedKey key = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

std::string Keyboard::PollKey() {
  const std::optional<BufferedKey> key = Take();
  if (!key) return {};
  if (key->character != 0) return std::string(1, static_cast<char>(key->character));
  if (!PollReturnsExtended(key->scanCode)) return {};
  return std::string{'\0', static_cast<char>(key->scanCode)};
}

bool Keyboard::TakeBreak() {
  if (!breakPending_) return false;
  breakPending_ = false;
  return true;
}

void Keyboard::Clear() {
  head_ = 0;
  count_ = 0;
}

}  // namespace karvellon
