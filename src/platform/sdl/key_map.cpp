#include "platform/sdl/key_map.hpp"

#include <array>

namespace karvellon {

namespace {

constexpr uint8_t kBreakScan = 0x46;

// The upper half of code page 437 as Unicode.
constexpr std::array<char16_t, 128> kCp437Upper = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç',      u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä',
    u'Å', u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û',      u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥',
    u'₧', u'ƒ', u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ',      u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼',
    u'¡', u'«', u'»', u'░', u'▒', u'▓', u'│', u'┤',      u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗',
    u'╝', u'╜', u'╛', u'┐', u'└', u'┴', u'┬', u'├',      u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩',
    u'╦', u'╠', u'═', u'╬', u'╧', u'╨', u'╤', u'╥',      u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘',
    u'┌', u'█', u'▄', u'▌', u'▐', u'▀', u'α', u'ß',      u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ',
    u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩', u'≡',      u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈',
    u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

// The scan code of the key that types an ASCII character on a US keyboard (0: none).
uint8_t UsScanCode(char c) {
  // Each row of keys unshifted and shifted, and the scan code of its first key.
  struct Row {
    std::string_view plain;
    std::string_view shifted;
    uint8_t first;
  };
  static constexpr std::array<Row, 4> kRows{{
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
  }};
  if (c == ' ') return 0x39;
  for (const Row& row : kRows) {
    size_t at = row.plain.find(c);
    if (at == std::string_view::npos) at = row.shifted.find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first + at);
  }
  return 0;
}

// An extended key's codes: alone, with shift, with control, with alternate.
struct ExtendedCodes {
  uint8_t plain, shift, ctrl, alt;
};

std::optional<ExtendedCodes> ExtendedKey(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const auto i = static_cast<uint8_t>(key - SDLK_F1);
    return ExtendedCodes{static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i),
                         static_cast<uint8_t>(0x5E + i), static_cast<uint8_t>(0x68 + i)};
  }
  switch (key) {
    case SDLK_F11:
      return ExtendedCodes{0x85, 0x87, 0x89, 0x8B};
    case SDLK_F12:
      return ExtendedCodes{0x86, 0x88, 0x8A, 0x8C};
    case SDLK_HOME:
    case SDLK_KP_7:
      return ExtendedCodes{0x47, 0x47, 0x77, 0x97};
    case SDLK_UP:
    case SDLK_KP_8:
      return ExtendedCodes{0x48, 0x48, 0x8D, 0x98};
    case SDLK_PAGEUP:
    case SDLK_KP_9:
      return ExtendedCodes{0x49, 0x49, 0x84, 0x99};
    case SDLK_LEFT:
    case SDLK_KP_4:
      return ExtendedCodes{0x4B, 0x4B, 0x73, 0x9B};
    case SDLK_RIGHT:
    case SDLK_KP_6:
      return ExtendedCodes{0x4D, 0x4D, 0x74, 0x9D};
    case SDLK_END:
    case SDLK_KP_1:
      return ExtendedCodes{0x4F, 0x4F, 0x75, 0x9F};
    case SDLK_DOWN:
    case SDLK_KP_2:
      return ExtendedCodes{0x50, 0x50, 0x91, 0xA0};
    case SDLK_PAGEDOWN:
    case SDLK_KP_3:
      return ExtendedCodes{0x51, 0x51, 0x76, 0xA1};
    case SDLK_INSERT:
    case SDLK_KP_0:
      return ExtendedCodes{0x52, 0x52, 0x92, 0xA2};
    case SDLK_DELETE:
    case SDLK_KP_PERIOD:
      return ExtendedCodes{0x53, 0x53, 0x93, 0xA3};
    default:
      return std::nullopt;
  }
}

// The scan code of a shift, control or alternate key; 0 for any other key.
uint8_t ModifierScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
      return 0x2A;
    case SDLK_RSHIFT:
      return 0x36;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 0x1D;
    case SDLK_LALT:
    case SDLK_RALT:
      return 0x38;
    default:
      return 0;
  }
}

// Keys that type nothing and that a PC keyboard puts in no buffer.
bool IsSilent(SDL_Keycode key) {
  switch (key) {
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_APPLICATION:
    case SDLK_MENU:
      return true;
    default:
      return false;
  }
}

// The control form of a key that is not an extended key.
std::optional<KeyPress> ControlForm(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) {
    const char c = static_cast<char>(key);
    return KeyPress{static_cast<uint8_t>(c - 'a' + 1), UsScanCode(c)};
  }
  switch (key) {
    case SDLK_2:
      return KeyPress{0, 0x03};
    case SDLK_6:
      return KeyPress{30, 0x07};
    case SDLK_MINUS:
      return KeyPress{31, 0x0C};
    case SDLK_LEFTBRACKET:
      return KeyPress{27, 0x1A};
    case SDLK_BACKSLASH:
      return KeyPress{28, 0x2B};
    case SDLK_RIGHTBRACKET:
      return KeyPress{29, 0x1B};
    case SDLK_RETURN:
      return KeyPress{10, 0x1C};
    case SDLK_KP_ENTER:
      return KeyPress{10, 0xE0};
    case SDLK_BACKSPACE:
      return KeyPress{127, 0x0E};
    case SDLK_ESCAPE:
      return KeyPress{27, 0x01};
    case SDLK_TAB:
      return KeyPress{0, 0x94};
    case SDLK_SPACE:
      return KeyPress{' ', 0x39};
    default:
      return std::nullopt;
  }
}

// The alternate form of a key that is not an extended key.
std::optional<KeyPress> AlternateForm(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return KeyPress{0, UsScanCode(static_cast<char>(key))};
  if (key >= SDLK_1 && key <= SDLK_9) return KeyPress{0, static_cast<uint8_t>(0x78 + key - SDLK_1)};
  switch (key) {
    case SDLK_0:
      return KeyPress{0, 0x81};
    case SDLK_MINUS:
      return KeyPress{0, 0x82};
    case SDLK_EQUALS:
      return KeyPress{0, 0x83};
    case SDLK_BACKSPACE:
      return KeyPress{0, 0x0E};
    case SDLK_ESCAPE:
      return KeyPress{0, 0x01};
    case SDLK_TAB:
      return KeyPress{0, 0xA5};
    case SDLK_SPACE:
      return KeyPress{' ', 0x39};
    default:
      return std::nullopt;
  }
}

// A key alone or with shift, when SDL sends no text for it.
std::optional<KeyPress> PlainForm(SDL_Keycode key, bool shift) {
  switch (key) {
    case SDLK_RETURN:
      return KeyPress{13, 0x1C};
    case SDLK_KP_ENTER:
      return KeyPress{13, 0xE0};
    case SDLK_ESCAPE:
      return KeyPress{27, 0x01};
    case SDLK_BACKSPACE:
      return KeyPress{8, 0x0E};
    case SDLK_TAB:
      return shift ? KeyPress{0, 0x0F} : KeyPress{9, 0x0F};
    default:
      break;
  }
  if (key >= 0x20 && key < 0x7F) {
    char c = static_cast<char>(key);
    if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return KeyPress{static_cast<uint8_t>(c), UsScanCode(c)};
  }
  return std::nullopt;
}

// Decodes one UTF-8 sequence at the front of `text`, consuming it. U+FFFD for a bad one.
char32_t TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  if (length == 0 || length > text.size()) {
    text.remove_prefix(1);
    return U'\uFFFD';
  }
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      text.remove_prefix(i);
      return U'\uFFFD';
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  text.remove_prefix(length);
  return cp;
}

}  // namespace

std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<uint8_t>(codePoint);
  for (size_t i = 0; i < kCp437Upper.size(); ++i) {
    if (kCp437Upper[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

WindowKey KeyTranslator::KeyDown(SDL_Keycode key, uint16_t mod, bool repeat) {
  Flush();
  // Only these three count; the lock keys' bits ride along in `mod` too.
  shift_ = (mod & KMOD_SHIFT) != 0;
  ctrl_ = (mod & KMOD_CTRL) != 0;
  alt_ = (mod & KMOD_ALT) != 0;
  const bool leftAlt = (mod & KMOD_LALT) != 0;

  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt_ && !ctrl_) {
    return repeat ? WindowKey::kNone : WindowKey::kToggleFullScreen;
  }
  if (key == SDLK_PRINTSCREEN && !alt_) {
    return repeat ? WindowKey::kNone : WindowKey::kSavePicture;
  }
  if (const uint8_t scan = ModifierScanCode(key); scan != 0) {
    if (!repeat) deliver_(KeyPress{0, scan, shift_, ctrl_, alt_, true});
    return WindowKey::kNone;
  }
  if (IsSilent(key)) return WindowKey::kNone;
  if (key == SDLK_SCROLLLOCK || key == SDLK_PAUSE) {
    // Control with either is the break; Pause alone holds nothing a program could read.
    if (key == SDLK_SCROLLLOCK || ctrl_) deliver_(KeyPress{0, kBreakScan, shift_, ctrl_, alt_});
    return WindowKey::kNone;
  }

  std::optional<KeyPress> press;
  if (const auto codes = ExtendedKey(key)) {
    const uint8_t code = alt_     ? codes->alt
                         : ctrl_  ? codes->ctrl
                         : shift_ ? codes->shift
                                  : codes->plain;
    press = KeyPress{0, code};
  } else if (alt_) {
    press = AlternateForm(key);
  } else if (ctrl_) {
    press = ControlForm(key);
  } else {
    press = PlainForm(key, shift_);
  }
  if (press) {
    press->shift = shift_;
    press->ctrl = ctrl_;
    press->alt = alt_;
  }

  // Whether text that follows stands for this key: yes for plain and shifted keys; with Alt
  // Gr (right alternate, or control and alternate) only when the layout typed something else
  // than the bare key would; never with left alternate or control alone.
  if (alt_) {
    rule_ = (leftAlt && !ctrl_) ? TextRule::kSwallow : TextRule::kReplaceIfDifferent;
  } else {
    rule_ = ctrl_ ? TextRule::kSwallow : TextRule::kReplace;
  }
  plainCharacter_ = key >= 0x20 && key < 0x7F ? static_cast<uint8_t>(key) : 0;
  waiting_ = true;
  key_ = press;
  return WindowKey::kNone;
}

void KeyTranslator::TextInput(std::string_view utf8) {
  if (!waiting_) {
    DeliverText(utf8);
    return;
  }
  waiting_ = false;
  bool replace = rule_ == TextRule::kReplace;
  if (rule_ == TextRule::kReplaceIfDifferent) {
    std::string_view rest = utf8;
    char32_t first = rest.empty() ? 0 : TakeCodePoint(rest);
    if (first >= 'A' && first <= 'Z') first = first - 'A' + 'a';
    replace = !rest.empty() || first != plainCharacter_;
  }
  if (replace) {
    DeliverText(utf8);
  } else if (key_) {
    deliver_(*key_);
  }
  key_.reset();
}

void KeyTranslator::Flush() {
  if (!waiting_) return;
  waiting_ = false;
  if (key_) deliver_(*key_);
  key_.reset();
}

void KeyTranslator::DeliverText(std::string_view utf8) {
  while (!utf8.empty()) {
    const char32_t cp = TakeCodePoint(utf8);
    const std::optional<uint8_t> character = Cp437FromUnicode(cp);
    if (!character) continue;
    const uint8_t scan = *character < 0x80 ? UsScanCode(static_cast<char>(*character)) : 0;
    deliver_(KeyPress{*character, scan, shift_, ctrl_, alt_});
  }
}

}  // namespace karvellon
