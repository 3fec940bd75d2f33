/*
 * Checks that a key's written name becomes the press a PC keyboard would report, and that the key
 * poll then reads this press back as expected. Tables hold the expected character, scan code and
 * modifier flags, and loops go through F1 to F12 and the letters A to Z. Each poll case gets its
 * own clock and keyboard, so no key or pending break carries over to the next.
 */
#include "platform/headless/key_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "machine/keyboard.hpp"

namespace karvellon {
namespace {

// An extended key as the poll returns it: a zero byte, then the scan code, so F1 is 00 3B. The
// braces keep both bytes, where a C string would end at the zero.
std::string Two(uint8_t scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

struct NameCase {
  const char* name;
  KeyPress key;
};

TEST(ParseKeyName, PressesAsAPcReportsThem) {
  // The flags after the scan code are shift, control, alt and modifier only. Control with a letter
  // gives its place in the alphabet, so Ctrl+M has the 13 of Enter but scan code 0x32.
  const NameCase cases[] = {
      {"a", {'a', 0x1E}},
      {"A", {'A', 0x1E, true}},
      {"7", {'7', 0x08}},
      {"%", {'%', 0x06, true}},
      {"/", {'/', 0x35}},
      {"Space", {' ', 0x39}},
      {"Enter", {13, 0x1C}},
      {"Escape", {27, 0x01}},
      {"Tab", {9, 0x0F}},
      {"Shift+Tab", {0, 0x0F, true}},
      {"F1", {0, 0x3B}},
      {"F10", {0, 0x44}},
      {"F11", {0, 0x85}},
      {"F12", {0, 0x86}},
      {"Up", {0, 0x48}},
      {"Down", {0, 0x50}},
      {"Left", {0, 0x4B}},
      {"Right", {0, 0x4D}},
      {"Home", {0, 0x47}},
      {"End", {0, 0x4F}},
      {"PageUp", {0, 0x49}},
      {"PageDown", {0, 0x51}},
      {"Insert", {0, 0x52}},
      {"Delete", {0, 0x53}},
      {"Alt+A", {0, 0x1E, false, false, true}},
      {"Alt+Q", {0, 0x10, false, false, true}},
      {"Alt+Z", {0, 0x2C, false, false, true}},
      {"Ctrl+A", {1, 0x1E, false, true}},
      {"Ctrl+M", {13, 0x32, false, true}},
      {"Ctrl+Z", {26, 0x2C, false, true}},
      {"Ctrl+Break", {0, 0x46, false, true}},
      {"Shift", {0, 0x2A, true, false, false, true}},
      {"Ctrl", {0, 0x1D, false, true, false, true}},
      {"Alt", {0, 0x38, false, false, true, true}},
      {"space", {' ', 0x39}},
      {"alt+m", {0, 0x32, false, false, true}},
  };
  for (const NameCase& c : cases) {
    const std::optional<KeyPress> key = ParseKeyName(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
  }
}

// Shift+A gives nothing although A and Shift+Tab are known names, and Alt+1 gives nothing although
// Alt takes letters.
TEST(ParseKeyName, UnknownNamesGiveNothing) {
  for (const char* name :
       {"", "F0", "F13", "Alt+1", "Ctrl+", "Alt+AB", "Shift+A", "Spacebar", "\x80", "\t"}) {
    EXPECT_FALSE(ParseKeyName(name).has_value()) << name;
  }
}

// Every name of the capture tool, typed into the keyboard, as the key poll then sees it.
TEST(ParseKeyName, EachNameThroughTheKeyPoll) {
  const struct {
    const char* name;
    // Empty where the poll must drop the key. Ctrl+C polls as character 3 with no break pending;
    // Ctrl+Break does the reverse.
    std::string polled;
    bool breaks = false;
  } cases[] = {
      {"a", "a"},
      {"Space", " "},
      {"Enter", "\r"},
      {"Escape", "\x1b"},
      {"Tab", "\t"},
      {"Shift+Tab", Two(0x0F)},
      {"F1", Two(0x3B)},
      {"F12", Two(0x86)},
      {"Up", Two(0x48)},
      {"Down", Two(0x50)},
      {"Left", Two(0x4B)},
      {"Right", Two(0x4D)},
      {"Home", Two(0x47)},
      {"End", Two(0x4F)},
      {"PageUp", ""},
      {"PageDown", ""},
      {"Insert", Two(0x52)},
      {"Delete", Two(0x53)},
      {"Alt+A", Two(0x1E)},
      {"Alt+Z", Two(0x2C)},
      {"Ctrl+C", "\x03"},
      {"Ctrl+Break", "", true},
      {"Shift", ""},
      {"Ctrl", ""},
      {"Alt", ""},
  };
  for (const auto& c : cases) {
    VirtualClock clock;
    Keyboard keyboard(clock);
    keyboard.HandleKeyPress(*ParseKeyName(c.name));
    EXPECT_EQ(keyboard.BreakPending(), c.breaks) << c.name;
    EXPECT_EQ(keyboard.PollKey(), c.polled) << c.name;
  }
  for (int n = 1; n <= 12; ++n) {
    const std::string name = "F" + std::to_string(n);
    const std::optional<KeyPress> key = ParseKeyName(name);
    ASSERT_TRUE(key.has_value()) << name;
    EXPECT_TRUE(PollReturnsExtended(key->scanCode)) << name;
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::optional<KeyPress> alt = ParseKeyName(std::string("Alt+") + letter);
    const std::optional<KeyPress> ctrl = ParseKeyName(std::string("Ctrl+") + letter);
    ASSERT_TRUE(alt && ctrl) << letter;
    EXPECT_TRUE(PollReturnsExtended(alt->scanCode)) << letter;
    EXPECT_EQ(ctrl->character, letter - 'A' + 1);
    // Adding 32 makes an ASCII capital small, so Alt+C must carry the same scan code as c.
    EXPECT_EQ(alt->scanCode,
              ParseKeyName(std::string(1, static_cast<char>(letter + 32)))->scanCode);
  }
}

}  // namespace
}  // namespace karvellon
