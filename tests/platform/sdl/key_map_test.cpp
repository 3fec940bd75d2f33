/*
 * Feeds SDL key and text events to the key translator and compares the PC key presses it hands to
 * its callback. Most tests go through one helper, which sends each key, then its text, and flushes
 * before it returns what was collected. Keys that the window keeps for itself are tested on the
 * translator directly, because the helper expects none of them. The last test checks the Unicode
 * to code page 437 mapping on its own.
 */
#include "platform/sdl/key_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_press.hpp"

namespace karvellon {
namespace {

// One key as SDL reports it: the key going down, then the text it typed (if any).
struct Typed {
  SDL_Keycode key;
  uint16_t mod;
  const char* text;  // nullptr: SDL sends no text for this key
};

// Sends the events through a new translator, so no state passes between calls. `repeat` applies to
// every key in the list. Flush comes before the result is read, so that a press the translator may
// still hold is counted. The check inside is an EXPECT because ASSERT needs a function that
// returns void.
std::vector<KeyPress> Translate(const std::vector<Typed>& typed, bool repeat = false) {
  std::vector<KeyPress> out;
  KeyTranslator keys([&](const KeyPress& k) { out.push_back(k); });
  for (const Typed& t : typed) {
    EXPECT_EQ(keys.KeyDown(t.key, t.mod, repeat), WindowKey::kNone);
    if (t.text != nullptr) keys.TextInput(t.text);
  }
  keys.Flush();
  return out;
}

struct Case {
  const char* what;
  Typed typed;
  KeyPress want;
};

TEST(KeyTranslator, EachKeyBecomesOnePcKeyPress) {
  // Being constexpr, kNum | kCaps is a constant known to fit uint16_t; as a run-time int it would
  // be refused as narrowing inside the braces.
  constexpr uint16_t kNum = KMOD_NUM;
  constexpr uint16_t kCaps = KMOD_CAPS;
  // Where text is typed, the scan code follows the character and not the SDL key: SDLK_z typing y
  // gives 0x15, and SDLK_q typing @ with Alt Gr gives 0x03, the code of the 2 key. A character
  // such as ö gets scan code 0. Caps lock yields a capital without the shift flag. Right Alt
  // counts as Alt Gr only when the text differs from the plain key, so with a it acts as Alt and
  // the text is dropped.
  const Case cases[] = {
      {"letter", {SDLK_a, 0, "a"}, Press('a', 0x1E)},
      {"letter with caps and num lock", {SDLK_a, kNum | kCaps, "A"}, Press('A', 0x1E)},
      {"shifted letter", {SDLK_q, KMOD_LSHIFT, "Q"}, Press('Q', 0x10, true)},
      {"layout: the text wins over the key", {SDLK_z, 0, "y"}, Press('y', 0x15)},
      {"non-ASCII text in code page 437", {SDLK_SEMICOLON, 0, "\xC3\xB6"}, Press(0x94, 0)},
      {"space", {SDLK_SPACE, 0, " "}, Press(' ', 0x39)},
      {"Alt Gr with a layout character",
       {SDLK_q, KMOD_RALT, "@"},
       Press('@', 0x03, false, false, true)},
      {"Enter", {SDLK_RETURN, 0, nullptr}, Press(13, 0x1C)},
      {"keypad Enter", {SDLK_KP_ENTER, kNum, nullptr}, Press(13, 0xE0)},
      {"Escape", {SDLK_ESCAPE, 0, nullptr}, Press(27, 0x01)},
      {"Backspace", {SDLK_BACKSPACE, 0, nullptr}, Press(8, 0x0E)},
      {"Tab", {SDLK_TAB, 0, nullptr}, Press(9, 0x0F)},
      {"shift Tab", {SDLK_TAB, KMOD_LSHIFT, nullptr}, Press(0, 0x0F, true)},
      {"control a", {SDLK_a, KMOD_LCTRL, nullptr}, Press(1, 0x1E, false, true)},
      {"control z with caps lock",
       {SDLK_z, KMOD_RCTRL | kCaps, nullptr},
       Press(26, 0x2C, false, true)},
      {"control 2", {SDLK_2, KMOD_LCTRL, nullptr}, Press(0, 0x03, false, true)},
      {"alt a, whose text is dropped",
       {SDLK_a, KMOD_LALT, "a"},
       Press(0, 0x1E, false, false, true)},
      {"alt m", {SDLK_m, KMOD_LALT, "m"}, Press(0, 0x32, false, false, true)},
      {"right alt a on a plain layout",
       {SDLK_a, KMOD_RALT, "a"},
       Press(0, 0x1E, false, false, true)},
      {"alt 1", {SDLK_1, KMOD_LALT, "1"}, Press(0, 0x78, false, false, true)},
      {"alt 0", {SDLK_0, KMOD_LALT, "0"}, Press(0, 0x81, false, false, true)},
      {"alt equals", {SDLK_EQUALS, KMOD_LALT, "="}, Press(0, 0x83, false, false, true)},
      {"F1", {SDLK_F1, 0, nullptr}, Press(0, 0x3B)},
      {"F10", {SDLK_F10, kNum, nullptr}, Press(0, 0x44)},
      {"shift F1", {SDLK_F1, KMOD_LSHIFT, nullptr}, Press(0, 0x54, true)},
      {"control F10", {SDLK_F10, KMOD_LCTRL, nullptr}, Press(0, 0x67, false, true)},
      {"alt F5", {SDLK_F5, KMOD_LALT, nullptr}, Press(0, 0x6C, false, false, true)},
      {"F11", {SDLK_F11, 0, nullptr}, Press(0, 0x85)},
      {"shift F12", {SDLK_F12, KMOD_RSHIFT, nullptr}, Press(0, 0x88, true)},
      {"alt F12", {SDLK_F12, KMOD_LALT, nullptr}, Press(0, 0x8C, false, false, true)},
      {"Home", {SDLK_HOME, 0, nullptr}, Press(0, 0x47)},
      {"Page Up", {SDLK_PAGEUP, 0, nullptr}, Press(0, 0x49)},
      {"Delete", {SDLK_DELETE, 0, nullptr}, Press(0, 0x53)},
      {"control Left", {SDLK_LEFT, KMOD_LCTRL, nullptr}, Press(0, 0x73, false, true)},
      {"control Page Down", {SDLK_PAGEDOWN, KMOD_LCTRL, nullptr}, Press(0, 0x76, false, true)},
      {"control Home", {SDLK_HOME, KMOD_LCTRL, nullptr}, Press(0, 0x77, false, true)},
      {"keypad 7 without num lock is Home", {SDLK_KP_7, 0, nullptr}, Press(0, 0x47)},
      {"keypad 7 with num lock types 7", {SDLK_KP_7, kNum, "7"}, Press('7', 0x08)},
      {"control Scroll Lock is the break",
       {SDLK_SCROLLLOCK, KMOD_LCTRL, nullptr},
       Press(0, 0x46, false, true)},
      {"control Pause is the break",
       {SDLK_PAUSE, KMOD_RCTRL, nullptr},
       Press(0, 0x46, false, true)},
      {"Scroll Lock alone", {SDLK_SCROLLLOCK, 0, nullptr}, Press(0, 0x46)},
  };
  for (const Case& c : cases) {
    const std::vector<KeyPress> got = Translate({c.typed});
    // Exactly one press, so a key and its text must not both be delivered. The ASSERT also guards
    // got[0].
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0], c.want) << c.what;
  }
}

TEST(KeyTranslator, ModifiersAloneArriveAsModifierOnly) {
  const std::vector<KeyPress> got = Translate({{SDLK_LSHIFT, KMOD_LSHIFT, nullptr},
                                               {SDLK_RCTRL, KMOD_RCTRL | KMOD_NUM, nullptr},
                                               {SDLK_LALT, KMOD_LALT, nullptr}});
  ASSERT_EQ(got.size(), 3u);
  // The parentheses keep the macro from splitting its arguments at the commas in the braces. Left
  // and right keys share a code: the right Control gives 0x1D, as Ctrl does by name.
  EXPECT_EQ(got[0], (KeyPress{0, 0x2A, true, false, false, true}));
  EXPECT_EQ(got[1], (KeyPress{0, 0x1D, false, true, false, true}));
  EXPECT_EQ(got[2], (KeyPress{0, 0x38, false, false, true, true}));
  // Held down, they repeat nothing.
  EXPECT_TRUE(Translate({{SDLK_LSHIFT, KMOD_LSHIFT, nullptr}}, true).empty());
}

// Pause and the semicolon do count elsewhere: Pause with control is the break, and a semicolon key
// typing ö is delivered. Alone, or with Alt held, they give nothing, and the semicolon's text must
// be dropped along with its key.
TEST(KeyTranslator, KeysWithoutPcMeaningDeliverNothing) {
  EXPECT_TRUE(Translate({{SDLK_CAPSLOCK, KMOD_CAPS, nullptr},
                         {SDLK_NUMLOCKCLEAR, KMOD_NUM, nullptr},
                         {SDLK_LGUI, KMOD_LGUI, nullptr},
                         {SDLK_PAUSE, 0, nullptr},
                         {SDLK_SEMICOLON, KMOD_LALT, ";"}})
                  .empty());
}

TEST(KeyTranslator, TextAndKeysInterleaveInOrder) {
  // A key without text in between must not swallow the next key's text, nor lose its own.
  const std::vector<KeyPress> got = Translate({{SDLK_h, 0, "h"},
                                               {SDLK_F1, 0, nullptr},
                                               {SDLK_i, KMOD_LSHIFT, "I"},
                                               {SDLK_a, KMOD_LALT, "a"},
                                               {SDLK_b, 0, "b"}});
  // A sixth press would mean that the text a, which belongs to Alt+a, was typed as well. If it
  // were kept for later, b would arrive as the wrong character.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].character, 'h');
  EXPECT_EQ(got[1], Press(0, 0x3B));
  EXPECT_EQ(got[2].character, 'I');
  EXPECT_EQ(got[3], Press(0, 0x1E, false, false, true));
  EXPECT_EQ(got[4].character, 'b');
}

TEST(KeyTranslator, TextWithoutAKeyIsTypedCharacterByCharacter) {
  std::vector<KeyPress> got;
  KeyTranslator keys([&](const KeyPress& k) { got.push_back(k); });
  // The escape \xA9 ends at t because t is no hex digit; a letter from a to f there would be read
  // as part of it.
  keys.TextInput("\xC3\xA9t\xE2\x82\xAC");  // é, t, and the euro sign, which CP437 lacks
  // No Flush here: text without a key must be delivered by the time TextInput returns. The euro
  // sign is left out with no substitute, so three characters give two presses.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].character, 0x82);
  EXPECT_EQ(got[1].character, 't');
}

TEST(KeyTranslator, WindowKeysAreKeptAndRepeatsIgnored) {
  std::vector<KeyPress> got;
  KeyTranslator keys([&](const KeyPress& k) { got.push_back(k); });
  // The action is returned for the first press only. Held down, Alt+Enter repeats as kNone, so the
  // window does not switch back and forth.
  EXPECT_EQ(keys.KeyDown(SDLK_RETURN, KMOD_LALT, false), WindowKey::kToggleFullScreen);
  EXPECT_EQ(keys.KeyDown(SDLK_RETURN, KMOD_LALT, true), WindowKey::kNone);
  EXPECT_EQ(keys.KeyDown(SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM, false), WindowKey::kToggleFullScreen);
  EXPECT_EQ(keys.KeyDown(SDLK_PRINTSCREEN, 0, false), WindowKey::kSavePicture);
  EXPECT_EQ(keys.KeyDown(SDLK_PRINTSCREEN, 0, true), WindowKey::kNone);
  // Control + Page Up, which the key poll drops, for desktops that take Print Screen.
  EXPECT_EQ(keys.KeyDown(SDLK_PAGEUP, KMOD_LCTRL, false), WindowKey::kSavePicture);
  EXPECT_EQ(keys.KeyDown(SDLK_PAGEUP, KMOD_RCTRL | KMOD_NUM, false), WindowKey::kSavePicture);
  EXPECT_EQ(keys.KeyDown(SDLK_PAGEUP, KMOD_LCTRL, true), WindowKey::kNone);
  // Neither the window keys nor their repeats may leave a press behind, not even one that comes
  // out at the flush.
  keys.Flush();
  EXPECT_TRUE(got.empty());
}

TEST(Cp437, MapsAsciiAndTheUpperHalf) {
  EXPECT_EQ(Cp437FromUnicode(U'A'), 'A');
  EXPECT_EQ(Cp437FromUnicode(U'~'), '~');
  // Above ASCII the two codes differ: Ç is U+00C7 in Unicode but 0x80 in the code page.
  EXPECT_EQ(Cp437FromUnicode(U'Ç'), 0x80);
  EXPECT_EQ(Cp437FromUnicode(U'ß'), 0xE1);
  EXPECT_EQ(Cp437FromUnicode(U'£'), 0x9C);
  EXPECT_EQ(Cp437FromUnicode(U'\u00A0'), 0xFF);
  EXPECT_FALSE(Cp437FromUnicode(U'\u20AC'));
  // A tab has no mapping as text. The Tab key still gives character 9, which comes from the key
  // event.
  EXPECT_FALSE(Cp437FromUnicode(U'\t'));
}

}  // namespace
}  // namespace karvellon
