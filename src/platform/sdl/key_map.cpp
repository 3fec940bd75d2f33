#include "platform/sdl/key_map.hpp"

#include "core/pc_keys.hpp"

namespace karvellon {

namespace {

// The PC key an SDL key code stands for; printable keys go by their character instead.
PcKey Named(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (key - SDLK_F1));
  }
  switch (key) {
    case SDLK_F11:
      return PcKey::kF11;
    case SDLK_F12:
      return PcKey::kF12;
    case SDLK_HOME:
    case SDLK_KP_7:
      return PcKey::kHome;
    case SDLK_UP:
    case SDLK_KP_8:
      return PcKey::kUp;
    case SDLK_PAGEUP:
    case SDLK_KP_9:
      return PcKey::kPageUp;
    case SDLK_LEFT:
    case SDLK_KP_4:
      return PcKey::kLeft;
    case SDLK_RIGHT:
    case SDLK_KP_6:
      return PcKey::kRight;
    case SDLK_END:
    case SDLK_KP_1:
      return PcKey::kEnd;
    case SDLK_DOWN:
    case SDLK_KP_2:
      return PcKey::kDown;
    case SDLK_PAGEDOWN:
    case SDLK_KP_3:
      return PcKey::kPageDown;
    case SDLK_INSERT:
    case SDLK_KP_0:
      return PcKey::kInsert;
    case SDLK_DELETE:
    case SDLK_KP_PERIOD:
      return PcKey::kDelete;
    case SDLK_RETURN:
      return PcKey::kEnter;
    case SDLK_KP_ENTER:
      return PcKey::kKeypadEnter;
    case SDLK_ESCAPE:
      return PcKey::kEscape;
    case SDLK_BACKSPACE:
      return PcKey::kBackspace;
    case SDLK_TAB:
      return PcKey::kTab;
    default:
      return PcKey::kNone;
  }
}

// The character a printable key bears (letters in lower case); 0 for any other key.
char Printable(SDL_Keycode key) {
  return Named(key) == PcKey::kNone && key >= 0x20 && key < 0x7F ? static_cast<char>(key) : 0;
}

// The scan code of a shift, control or alternate key; 0 for any other key.
uint8_t ModifierScanCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
      return kLeftShiftScan;
    case SDLK_RSHIFT:
      return kRightShiftScan;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return kCtrlScan;
    case SDLK_LALT:
    case SDLK_RALT:
      return kAltScan;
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

}  // namespace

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
  if (const auto codes = ExtendedKeyCodes(Named(key))) {
    const uint8_t code = alt_     ? codes->alt
                         : ctrl_  ? codes->ctrl
                         : shift_ ? codes->shift
                                  : codes->plain;
    press = KeyPress{0, code};
  } else if (alt_) {
    press = AlternateForm(Named(key), Printable(key));
  } else if (ctrl_) {
    press = ControlForm(Named(key), Printable(key));
  } else {
    press = PlainForm(Named(key), Printable(key), shift_);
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
