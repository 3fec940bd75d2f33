// A PC keyboard's codes for keys however a host's toolkit names them: the US layout's scan
// codes, the four forms of the extended keys, and the control and alternate forms. No toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/host.hpp"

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

inline constexpr uint8_t kBreakScan = 0x46;

// An extended key's codes: alone, with shift, with control, with alternate.
struct ExtendedCodes {
  uint8_t plain, shift, ctrl, alt;
};
std::optional<ExtendedCodes> ExtendedKeyCodes(PcKey key);

// The scan code of the key that types an ASCII character on a US keyboard (0: none).
uint8_t UsScanCode(char c);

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
