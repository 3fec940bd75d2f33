/*
 * Queues key presses in a fixed ring and hands them out oldest first, while control with Break
 * bypasses the ring as a flag. Extended keys are filtered only when polled, so one that the poll
 * drops still takes up a slot and makes Empty() false until then. The break flag goes with a clock
 * request that sends the next StepPoll down its slow path, where TakeBreak collects it.
 */
#include "machine/keyboard.hpp"

#include <array>

#include "core/pc_keys.hpp"

namespace karvellon {

namespace {

// The forms of an extended key that the poll returns.
struct ReturnedForms {
  PcKey key;
  bool plain, shift, ctrl, alt;
};

// Each key listed here must have extended codes, because PollReturnsExtended dereferences the
// lookup unchecked. A row with all four flags false, such as kPageUp, accepts nothing.
constexpr std::array<ReturnedForms, 22> kReturned{{
    {PcKey::kF1, true, true, true, true},         {PcKey::kF2, true, true, true, true},
    {PcKey::kF3, true, true, true, true},         {PcKey::kF4, true, true, true, true},
    {PcKey::kF5, true, true, true, true},         {PcKey::kF6, true, true, true, true},
    {PcKey::kF7, true, true, true, true},         {PcKey::kF8, true, true, true, true},
    {PcKey::kF9, true, true, true, true},         {PcKey::kF10, true, true, true, true},
    {PcKey::kF11, true, true, true, true},        {PcKey::kF12, true, true, true, true},
    {PcKey::kHome, true, true, true, false},      {PcKey::kUp, true, true, false, false},
    {PcKey::kPageUp, false, false, false, false}, {PcKey::kLeft, true, true, true, false},
    {PcKey::kRight, true, true, true, false},     {PcKey::kEnd, true, true, true, false},
    {PcKey::kDown, true, true, false, false},     {PcKey::kPageDown, false, false, true, false},
    {PcKey::kInsert, true, true, false, false},   {PcKey::kDelete, true, true, false, false},
}};

}  // namespace

bool PollReturnsExtended(uint8_t code) {
  for (const ReturnedForms& forms : kReturned) {
    const ExtendedCodes codes = *ExtendedKeyCodes(forms.key);
    if ((forms.plain && code == codes.plain) || (forms.shift && code == codes.shift) ||
        (forms.ctrl && code == codes.ctrl) || (forms.alt && code == codes.alt))
      return true;
  }
  // Alternate with a letter gives the letter key's scan code.
  for (char letter = 'a'; letter <= 'z'; ++letter)
    if (code == UsScanCode(letter)) return true;
  // Control with 2 and shift with Tab.
  return code == ControlForm(PcKey::kNone, '2')->scanCode ||
         code == PlainForm(PcKey::kTab, 0, true)->scanCode;
}

void Keyboard::HandleKeyPress(const KeyPress& key) {
  // Tested before the capacity check, so a break gets through even when fifteen keys wait.
  if (key.character == 0 && key.scanCode == kBreakScan && key.ctrl && !key.alt) {
    breakPending_ = true;
    clock_.RequestPoll();
    return;
  }
  // Modifiers and lock keys by themselves put nothing in the buffer.
  if (key.modifierOnly || (key.character == 0 && key.scanCode == kBreakScan)) return;
  if (key.character == 0 && key.scanCode == 0) return;
  if (count_ == kCapacity) return;  // a full buffer drops the new key, as a PC's does
  // The free slot follows the newest key and wraps: head_ 13 with count_ 4 gives 17 % 15 = slot 2.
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
  // A dropped key looks like an empty buffer to the caller, though keys behind it may still wait
  // for the next call.
  if (!PollReturnsExtended(key->scanCode)) return {};
  return std::string{'\0', static_cast<char>(key->scanCode)};
}

bool Keyboard::TakeBreak() {
  if (!breakPending_) return false;
  breakPending_ = false;
  return true;
}

// Leaves breakPending_ set; old entries in keys_ are unreachable once count_ is 0.
void Keyboard::Clear() {
  head_ = 0;
  count_ = 0;
}

}  // namespace karvellon
