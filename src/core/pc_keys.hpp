// A PC keyboard's codes, the one table that the machine's keyboard, the hosts and the key
// names share: the US layout's character keys and their scan codes, the keys named by their
// codes (Space, Break, the modifiers), the four forms of the extended keys, and the control
// and alternate forms of the other keys. No toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/key_press.hpp"

namespace karvellon {

// The keys that type no character of their own; printable keys go by their character.
enum class PcKey {
  kNone,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
  kEnter,
  kKeypadEnter,
  kEscape,
  kBackspace,
  kTab,
};

// Scan codes of the keys that other code names.
inline constexpr uint8_t kSpaceScan = 0x39;
inline constexpr uint8_t kBreakScan = 0x46;  // shared with Scroll Lock
inline constexpr uint8_t kLeftShiftScan = 0x2A;
inline constexpr uint8_t kRightShiftScan = 0x36;
inline constexpr uint8_t kCtrlScan = 0x1D;
inline constexpr uint8_t kAltScan = 0x38;

// The Space bar: the key that the hosts and recorders type when a key is wanted.
inline constexpr KeyPress kSpaceKey{' ', kSpaceScan};

// A character key of the US layout: the character it types alone and with shift, its scan code.
struct CharacterKey {
  char plain;
  char shifted;
  uint8_t scanCode;
};

// The 47 character keys of the four rows and the Space bar.
std::span<const CharacterKey> UsCharacterKeys();

// The key that types an ASCII character on a US keyboard, alone or with shift (none: nullptr).
const CharacterKey* FindCharacterKey(char c);

// The scan code of the key that types an ASCII character on a US keyboard (0: none).
uint8_t UsScanCode(char c);

// An extended key's codes: alone, with shift, with control, with alternate.
struct ExtendedCodes {
  uint8_t plain, shift, ctrl, alt;
};
std::optional<ExtendedCodes> ExtendedKeyCodes(PcKey key);

// The keys F1 to F12 and the cursor block, each with its four codes.
struct ExtendedKey {
  PcKey key;
  ExtendedCodes codes;
};
std::span<const ExtendedKey> ExtendedKeys();

// A key with control, with alternate, or alone or with shift: `key` names it, or it is
// kNone and `c` is the character the key bears (a letter in lower case).
std::optional<KeyPress> ControlForm(PcKey key, char c);
std::optional<KeyPress> AlternateForm(PcKey key, char c);
std::optional<KeyPress> PlainForm(PcKey key, char c, bool shift);

// The code page 437 character for a Unicode code point, if it has one.
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint);

// Decodes one UTF-8 sequence at the front of `text`, consuming it. U+FFFD for a bad one.
char32_t TakeCodePoint(std::string_view& text);

}  // namespace karvellon
