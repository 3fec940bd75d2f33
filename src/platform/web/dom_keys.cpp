#include "platform/web/dom_keys.hpp"

#include <array>
#include <utility>

#include "core/pc_keys.hpp"

namespace karvellon {

namespace {

PcKey Named(std::string_view key, std::string_view code) {
  static constexpr std::array<std::pair<std::string_view, PcKey>, 22> kNames{{
      {"F1", PcKey::kF1},
      {"F2", PcKey::kF2},
      {"F3", PcKey::kF3},
      {"F4", PcKey::kF4},
      {"F5", PcKey::kF5},
      {"F6", PcKey::kF6},
      {"F7", PcKey::kF7},
      {"F8", PcKey::kF8},
      {"F9", PcKey::kF9},
      {"F10", PcKey::kF10},
      {"F11", PcKey::kF11},
      {"F12", PcKey::kF12},
      {"Home", PcKey::kHome},
      {"ArrowUp", PcKey::kUp},
      {"PageUp", PcKey::kPageUp},
      {"ArrowLeft", PcKey::kLeft},
      {"ArrowRight", PcKey::kRight},
      {"End", PcKey::kEnd},
      {"ArrowDown", PcKey::kDown},
      {"PageDown", PcKey::kPageDown},
      {"Insert", PcKey::kInsert},
      {"Delete", PcKey::kDelete},
  }};
  if (key == "Enter") return code == "NumpadEnter" ? PcKey::kKeypadEnter : PcKey::kEnter;
  if (key == "Escape") return PcKey::kEscape;
  if (key == "Backspace") return PcKey::kBackspace;
  if (key == "Tab") return PcKey::kTab;
  for (const auto& [name, pc] : kNames) {
    if (key == name) return pc;
  }
  return PcKey::kNone;
}

// The character on the key as a US keyboard has it, from its physical position.
char UsCharacter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit")) return code[5];
  static constexpr std::array<std::pair<std::string_view, char>, 12> kPunctuation{{
      {"Minus", '-'},
      {"Equal", '='},
      {"BracketLeft", '['},
      {"BracketRight", ']'},
      {"Backslash", '\\'},
      {"Semicolon", ';'},
      {"Quote", '\''},
      {"Backquote", '`'},
      {"Comma", ','},
      {"Period", '.'},
      {"Slash", '/'},
      {"Space", ' '},
  }};
  for (const auto& [name, c] : kPunctuation) {
    if (code == name) return c;
  }
  return 0;
}

// The single code point `key` holds when it is a typed character; 0 when it names a key.
char32_t TypedCharacter(std::string_view key) {
  if (key.empty()) return 0;
  std::string_view rest = key;
  const char32_t cp = TakeCodePoint(rest);
  return rest.empty() ? cp : 0;
}

// The character a key bears for its control and alternate forms: the layout's letter or
// digit where it types one, else the US key in the same place.
char BaseCharacter(const DomKeyEvent& event) {
  char32_t typed = TypedCharacter(event.key);
  if (typed >= 'A' && typed <= 'Z') typed = typed - 'A' + 'a';
  if ((typed >= 'a' && typed <= 'z') || (typed >= '0' && typed <= '9')) {
    return static_cast<char>(typed);
  }
  return UsCharacter(event.code);
}

uint8_t ModifierScanCode(std::string_view key, std::string_view code) {
  if (key == "Shift") return code == "ShiftRight" ? kRightShiftScan : kLeftShiftScan;
  if (key == "Control") return kCtrlScan;
  if (key == "Alt" || key == "AltGraph") return kAltScan;
  return 0;
}

// A typed character as the keyboard hands it over; nothing when code page 437 lacks it.
std::optional<KeyPress> CharacterPress(char32_t typed) {
  const auto character = Cp437FromUnicode(typed);
  if (!character) return std::nullopt;
  const uint8_t scan = *character < 0x80 ? UsScanCode(static_cast<char>(*character)) : 0;
  return KeyPress{*character, scan};
}

}  // namespace

DomKeyResult TranslateDomKey(const DomKeyEvent& event) {
  DomKeyResult result;
  // The system's and the browser's own shortcuts stay theirs.
  if (event.meta) return result;
  const bool shift = event.shift;
  const bool ctrl = event.ctrl;
  const bool alt = event.alt;
  const auto withModifiers = [&](KeyPress press) {
    press.shift = shift;
    press.ctrl = ctrl;
    press.alt = alt;
    return press;
  };

  if (event.key == "Enter" && alt && !ctrl) {
    result.toggleFullScreen = !event.repeat;
    result.consumed = true;
    return result;
  }
  if (const uint8_t scan = ModifierScanCode(event.key, event.code); scan != 0) {
    if (!event.repeat) {
      KeyPress press = withModifiers(KeyPress{0, scan});
      press.modifierOnly = true;
      result.press = press;
    }
    result.consumed = true;
    return result;
  }
  if (event.code == "ScrollLock" || event.code == "Pause") {
    // Control with either is the break; Pause alone holds nothing a program could read.
    if (event.code == "ScrollLock" || ctrl) result.press = withModifiers(KeyPress{0, kBreakScan});
    result.consumed = true;
    return result;
  }

  const PcKey named = Named(event.key, event.code);
  const char32_t typed = named == PcKey::kNone ? TypedCharacter(event.key) : 0;
  std::optional<KeyPress> press;
  if (const auto codes = ExtendedKeyCodes(named)) {
    press = KeyPress{0, alt     ? codes->alt
                        : ctrl  ? codes->ctrl
                        : shift ? codes->shift
                                : codes->plain};
  } else if (alt || ctrl) {
    const char base = named == PcKey::kNone ? BaseCharacter(event) : 0;
    const char32_t lower = typed >= 'A' && typed <= 'Z' ? typed - 'A' + 'a' : typed;
    if (alt && ctrl && typed != 0 && lower != static_cast<unsigned char>(base)) {
      // Alt Gr typed a character of the layout's own ('@' on many).
      press = CharacterPress(typed);
    } else {
      press = alt ? AlternateForm(named, base) : ControlForm(named, base);
    }
  } else if (typed != 0) {
    press = CharacterPress(typed);
  } else {
    press = PlainForm(named, 0, shift);
  }
  if (press) {
    result.press = withModifiers(*press);
    result.consumed = true;
  }
  return result;
}

}  // namespace karvellon
