/*
 * Checks how TranslateDomKey turns one browser key event into a DomKeyResult: an optional key
 * press for the show, whether the event is consumed, and whether full screen toggles. An event
 * carries the typed key and the physical code, then flags in the order shift, control, alternate,
 * the system's own modifier and repeat. A large table covers the ordinary keys, and smaller tests
 * cover lone modifiers, repeats, keys that give no press, and Alt with Enter.
 */
#include "platform/web/dom_keys.hpp"

#include <gtest/gtest.h>

#include "support/key_press.hpp"

namespace karvellon {
namespace {

// One table row. Events are filled by position, so a row lists its flags only up to the last one
// it sets.
struct Case {
  const char* what;
  DomKeyEvent event;
  KeyPress want;
};

// The scan code follows the character where it can: "y" typed at KeyZ gives 0x15, the Y key of a
// US PC keyboard, and "@" with Alt Gr gives 0x03, the 2 key. The code 437 character 0x94 has no
// such key and gets 0. Control folds a letter to its control code, so "a" becomes 1 and "z"
// becomes 26. With alternate alone the character is dropped to 0, and KeyX still gives 0x2D when
// the system typed another sign.
TEST(TranslateDomKey, EachKeyBecomesOnePcKeyPress) {
  const Case cases[] = {
      {"letter", {"a", "KeyA"}, Press('a', 0x1E)},
      {"shifted letter", {"Q", "KeyQ", true}, Press('Q', 0x10, true)},
      {"layout: the character wins over the place", {"y", "KeyZ"}, Press('y', 0x15)},
      {"non-ASCII character in code page 437", {"\xC3\xB6", "Semicolon"}, Press(0x94, 0)},
      {"space", {" ", "Space"}, Press(' ', 0x39)},
      {"Enter", {"Enter", "Enter"}, Press(13, 0x1C)},
      {"keypad Enter", {"Enter", "NumpadEnter"}, Press(13, 0xE0)},
      {"Escape", {"Escape", "Escape"}, Press(27, 0x01)},
      {"Backspace", {"Backspace", "Backspace"}, Press(8, 0x0E)},
      {"Tab", {"Tab", "Tab"}, Press(9, 0x0F)},
      {"shift Tab", {"Tab", "Tab", true}, Press(0, 0x0F, true)},
      {"control a", {"a", "KeyA", false, true}, Press(1, 0x1E, false, true)},
      {"control with a layout's letter", {"z", "KeyY", false, true}, Press(26, 0x2C, false, true)},
      {"control Enter", {"Enter", "Enter", false, true}, Press(10, 0x1C, false, true)},
      {"control 6", {"6", "Digit6", false, true}, Press(30, 0x07, false, true)},
      {"alternate letter", {"x", "KeyX", false, false, true}, Press(0, 0x2D, false, false, true)},
      {"alternate 1", {"1", "Digit1", false, false, true}, Press(0, 0x78, false, false, true)},
      {"alternate letter where the system types a sign",
       {"\xE2\x89\x88", "KeyX", false, false, true},
       Press(0, 0x2D, false, false, true)},
      {"Alt Gr with a layout character",
       {"@", "KeyQ", false, true, true},
       Press('@', 0x03, false, true, true)},
      {"F1", {"F1", "F1"}, Press(0, 0x3B)},
      {"shift F1", {"F1", "F1", true}, Press(0, 0x54, true)},
      {"control F10", {"F10", "F10", false, true}, Press(0, 0x67, false, true)},
      {"alternate F12", {"F12", "F12", false, false, true}, Press(0, 0x8C, false, false, true)},
      {"Page Up", {"PageUp", "PageUp"}, Press(0, 0x49)},
      {"control Home", {"Home", "Home", false, true}, Press(0, 0x77, false, true)},
      {"keypad 7 without Num Lock", {"Home", "Numpad7"}, Press(0, 0x47)},
      {"keypad 7 with Num Lock", {"7", "Numpad7"}, Press('7', 0x08)},
      {"arrow up", {"ArrowUp", "ArrowUp"}, Press(0, 0x48)},
      {"Delete", {"Delete", "Delete"}, Press(0, 0x53)},
      {"control Pause is the break", {"Cancel", "Pause", false, true}, Press(0, 0x46, false, true)},
      {"Scroll Lock is the break key", {"ScrollLock", "ScrollLock"}, Press(0, 0x46)},
  };
  for (const Case& c : cases) {
    const DomKeyResult result = TranslateDomKey(c.event);
    // An assertion, because the next line dereferences the optional; the row's name tells which
    // event gave no press.
    ASSERT_TRUE(result.press.has_value()) << c.what;
    EXPECT_EQ(*result.press, c.want) << c.what;
    EXPECT_TRUE(result.consumed) << c.what;
    EXPECT_FALSE(result.toggleFullScreen) << c.what;
  }
}

// A lone modifier still produces a press, marked modifierOnly and with its own scan code, so right
// Shift gives 0x36.
TEST(TranslateDomKey, ModifiersAloneAreMarkedAndRepeatsDropped) {
  const DomKeyResult shift = TranslateDomKey({"Shift", "ShiftRight", true});
  ASSERT_TRUE(shift.press.has_value());
  EXPECT_TRUE(shift.press->modifierOnly);
  EXPECT_EQ(shift.press->scanCode, 0x36);
  // The last flag marks a repeat. The press is dropped, yet the event stays consumed.
  const DomKeyResult held =
      TranslateDomKey({"Control", "ControlLeft", false, true, false, false, true});
  EXPECT_FALSE(held.press.has_value());
  EXPECT_TRUE(held.consumed);
}

TEST(TranslateDomKey, KeysTheShowDoesNotGet) {
  const DomKeyEvent events[] = {
      {"Pause", "Pause"},                        // Pause alone holds nothing
      {"r", "KeyR", false, false, false, true},  // the system's shortcuts
      {"CapsLock", "CapsLock"},
      {"Dead", "Quote"},         // half of a composed character
      {"\xE2\x82\xAC", "KeyE"},  // a character code page 437 lacks
  };
  // Only the missing press is common to these events. Consumption is checked below just for the
  // system shortcut and Caps Lock, which must be left to the browser.
  for (const DomKeyEvent& event : events) {
    EXPECT_FALSE(TranslateDomKey(event).press.has_value()) << event.key;
  }
  EXPECT_FALSE(TranslateDomKey({"r", "KeyR", false, false, false, true}).consumed);
  EXPECT_FALSE(TranslateDomKey({"CapsLock", "CapsLock"}).consumed);
}

// The combination belongs to the window, so no press comes out although the event is consumed. A
// repeat must not toggle again, or holding the keys would flip full screen back and forth.
TEST(TranslateDomKey, AltEnterTogglesFullScreenOncePerPress) {
  const DomKeyResult first = TranslateDomKey({"Enter", "Enter", false, false, true});
  EXPECT_TRUE(first.toggleFullScreen);
  EXPECT_FALSE(first.press.has_value());
  EXPECT_TRUE(first.consumed);
  const DomKeyResult repeat = TranslateDomKey({"Enter", "Enter", false, false, true, false, true});
  EXPECT_FALSE(repeat.toggleFullScreen);
}

}  // namespace
}  // namespace karvellon
