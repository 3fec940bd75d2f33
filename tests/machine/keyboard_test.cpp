/*
 * Feeds key presses straight into a Keyboard and checks what each poll gives back. A press passes
 * two gates: HandleKeyPress decides whether it enters the buffer, and PollKey later takes out the
 * oldest key and turns it into text or drops it. A character key comes out as one byte, an
 * extended key as a zero byte followed by its scan code. Count, Empty and BreakPending show at
 * which gate a press was stopped.
 */
#include "machine/keyboard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karvellon {
namespace {

KeyPress Char(char c, uint8_t scanCode = 0x1E) {
  return KeyPress{static_cast<uint8_t>(c), scanCode};
}
KeyPress Ext(uint8_t scanCode) {
  return KeyPress{0, scanCode};
}
// The brace list gives exactly two bytes; built from a C string, the text would end at the leading
// zero byte and be empty.
std::string Two(uint8_t scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

struct PollCase {
  const char* what;
  KeyPress key;
  std::string expected;  // "" for a key the poll takes out and drops
};

// Several rows sit on both sides of an edge between kept and dropped scan codes: 0x32 is kept and
// 0x33 dropped, 0x44 kept and 0x45 dropped, 0x8C kept and 0x8D dropped.
TEST(PollKey, FilterTable) {
  const PollCase cases[] = {
      {"ordinary a", Char('a'), "a"},
      {"Enter", Char(13, 0x1C), "\r"},
      {"Escape", Char(27, 0x01), "\x1b"},
      {"control+A", KeyPress{1, 0x1E, false, true}, "\x01"},
      {"character 255", Char('\xff', 0), "\xff"},
      {"F1", Ext(0x3B), Two(0x3B)},
      {"F10", Ext(0x44), Two(0x44)},
      {"F11", Ext(0x85), Two(0x85)},
      {"F12", Ext(0x86), Two(0x86)},
      {"shift+F1", Ext(0x54), Two(0x54)},
      {"alt+F10", Ext(0x71), Two(0x71)},
      {"shift+F11", Ext(0x87), Two(0x87)},
      {"alt+F12", Ext(0x8C), Two(0x8C)},
      {"alt+Q", Ext(0x10), Two(0x10)},
      {"alt+P", Ext(0x19), Two(0x19)},
      {"alt+A", Ext(0x1E), Two(0x1E)},
      {"alt+L", Ext(0x26), Two(0x26)},
      {"alt+Z", Ext(0x2C), Two(0x2C)},
      {"alt+M", Ext(0x32), Two(0x32)},
      {"Home", Ext(0x47), Two(0x47)},
      {"Up", Ext(0x48), Two(0x48)},
      {"Left", Ext(0x4B), Two(0x4B)},
      {"Right", Ext(0x4D), Two(0x4D)},
      {"End", Ext(0x4F), Two(0x4F)},
      {"Down", Ext(0x50), Two(0x50)},
      {"Insert", Ext(0x52), Two(0x52)},
      {"Delete", Ext(0x53), Two(0x53)},
      {"control+Left", Ext(0x73), Two(0x73)},
      {"control+Right", Ext(0x74), Two(0x74)},
      {"control+End", Ext(0x75), Two(0x75)},
      {"control+Page Down", Ext(0x76), Two(0x76)},
      {"control+Home", Ext(0x77), Two(0x77)},
      {"control+2", Ext(0x03), Two(0x03)},
      {"shift+Tab", Ext(0x0F), Two(0x0F)},
      // Taken out and dropped.
      {"Page Up", Ext(0x49), ""},
      {"Page Down", Ext(0x51), ""},
      {"control+Page Up", Ext(0x84), ""},
      {"alt+1", Ext(0x78), ""},
      {"alt+=", Ext(0x83), ""},
      {"control+Print Screen", Ext(0x72), ""},
      {"alt+[ between the letter rows", Ext(0x1A), ""},
      {"alt+; between the letter rows", Ext(0x27), ""},
      {"alt+, after the letters", Ext(0x33), ""},
      {"keypad 5", Ext(0x4C), ""},
      {"F10 neighbour 45", Ext(0x45), ""},
      {"past alt+F12", Ext(0x8D), ""},
  };
  for (const PollCase& c : cases) {
    VirtualClock clock;
    Keyboard keyboard(clock);
    keyboard.HandleKeyPress(c.key);
    // The count is 1 for dropped keys too, so the filter has to work in PollKey and not in the
    // handler.
    EXPECT_EQ(keyboard.Count(), 1u) << c.what;
    EXPECT_EQ(keyboard.PollKey(), c.expected) << c.what;
    EXPECT_TRUE(keyboard.Empty()) << c.what << ": the key must leave the buffer";
  }
}

TEST(PollKey, EmptyBufferGivesEmptyTextEveryTime) {
  VirtualClock clock;
  Keyboard keyboard(clock);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keyboard.PollKey(), "");
}

// One poll takes out one key at most. Empty text does not prove that the buffer is empty, and
// PollKey must not go on to the x in the same call.
TEST(PollKey, DroppedKeyLeavesTheNextOneWaiting) {
  VirtualClock clock;
  Keyboard keyboard(clock);
  keyboard.HandleKeyPress(Ext(0x49));  // Page Up, dropped
  keyboard.HandleKeyPress(Char('x'));
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(keyboard.PollKey(), "x");
}

TEST(KeyboardHandler, ModifiersAndScrollLockAloneYieldNothing) {
  VirtualClock clock;
  Keyboard keyboard(clock);
  keyboard.HandleKeyPress(KeyPress{0, 0x2A, true, false, false, true});  // shift
  keyboard.HandleKeyPress(KeyPress{0, 0x1D, false, true, false, true});  // control
  keyboard.HandleKeyPress(KeyPress{0, 0x38, false, false, true, true});  // alternate
  keyboard.HandleKeyPress(Ext(0x46));                                    // Scroll Lock
  // With alternate held as well, the 0x46 press that would request a break with control alone does
  // nothing.
  keyboard.HandleKeyPress(KeyPress{0, 0x46, false, true, true});         // control+alt+Break
  EXPECT_TRUE(keyboard.Empty());
  EXPECT_FALSE(keyboard.BreakPending());
}

TEST(KeyboardHandler, ControlBreakRaisesTheRequestAndNeverEntersTheBuffer) {
  VirtualClock clock;
  // After this sync a poll stays on its fast path, so the true expected further down can be put
  // down to the break.
  clock.SyncIfDue();
  EXPECT_FALSE(clock.AdvancePoll(1));
  Keyboard keyboard(clock);
  keyboard.HandleKeyPress(Char('a'));
  keyboard.HandleKeyPress(KeyPress{0, 0x46, false, true});
  EXPECT_TRUE(keyboard.BreakPending());
  EXPECT_TRUE(clock.AdvancePoll(1)) << "the step poll must take its slow path";
  EXPECT_EQ(keyboard.Count(), 1u);
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_TRUE(keyboard.TakeBreak());
  EXPECT_FALSE(keyboard.TakeBreak()) << "a request is acted on once";
}

TEST(KeyboardHandler, FullBufferDropsTheNewKeyAndKeepsTheOlder) {
  VirtualClock clock;
  Keyboard keyboard(clock);
  for (size_t i = 0; i < Keyboard::kCapacity; ++i)
    keyboard.HandleKeyPress(Char(static_cast<char>('a' + i)));
  keyboard.HandleKeyPress(Char('!'));
  EXPECT_EQ(keyboard.Count(), Keyboard::kCapacity);
  std::string typed;
  // Empty text ends the loop, which works because the keys stored here are ordinary characters; a
  // dropped key would end it too early.
  for (std::string key = keyboard.PollKey(); !key.empty(); key = keyboard.PollKey()) typed += key;
  EXPECT_EQ(typed, "abcdefghijklmno");
  // Room again after the buffer emptied, and the ring wraps correctly.
  for (char c : std::string("pqrstuvwxyz")) keyboard.HandleKeyPress(Char(c));
  // Eleven more keys make 26 in all, beyond the capacity of 15, so slots are in use a second time.
  // Taking p leaves ten keys for Clear to discard.
  EXPECT_EQ(keyboard.PollKey(), "p");
  keyboard.Clear();
  EXPECT_TRUE(keyboard.Empty());
  EXPECT_EQ(keyboard.PollKey(), "");
}

}  // namespace
}  // namespace karvellon
