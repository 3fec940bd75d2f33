#include "platform/pc_keys.hpp"

#include <array>

namespace karvellon {

namespace {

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

}  // namespace

std::optional<ExtendedCodes> ExtendedKeyCodes(PcKey key) {
  if (key >= PcKey::kF1 && key <= PcKey::kF10) {
    const auto i = static_cast<uint8_t>(static_cast<int>(key) - static_cast<int>(PcKey::kF1));
    return ExtendedCodes{static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i),
                         static_cast<uint8_t>(0x5E + i), static_cast<uint8_t>(0x68 + i)};
  }
  switch (key) {
    case PcKey::kF11:
      return ExtendedCodes{0x85, 0x87, 0x89, 0x8B};
    case PcKey::kF12:
      return ExtendedCodes{0x86, 0x88, 0x8A, 0x8C};
    case PcKey::kHome:
      return ExtendedCodes{0x47, 0x47, 0x77, 0x97};
    case PcKey::kUp:
      return ExtendedCodes{0x48, 0x48, 0x8D, 0x98};
    case PcKey::kPageUp:
      return ExtendedCodes{0x49, 0x49, 0x84, 0x99};
    case PcKey::kLeft:
      return ExtendedCodes{0x4B, 0x4B, 0x73, 0x9B};
    case PcKey::kRight:
      return ExtendedCodes{0x4D, 0x4D, 0x74, 0x9D};
    case PcKey::kEnd:
      return ExtendedCodes{0x4F, 0x4F, 0x75, 0x9F};
    case PcKey::kDown:
      return ExtendedCodes{0x50, 0x50, 0x91, 0xA0};
    case PcKey::kPageDown:
      return ExtendedCodes{0x51, 0x51, 0x76, 0xA1};
    case PcKey::kInsert:
      return ExtendedCodes{0x52, 0x52, 0x92, 0xA2};
    case PcKey::kDelete:
      return ExtendedCodes{0x53, 0x53, 0x93, 0xA3};
    default:
      return std::nullopt;
  }
}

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

std::optional<KeyPress> ControlForm(PcKey key, char c) {
  switch (key) {
    case PcKey::kEnter:
      return KeyPress{10, 0x1C};
    case PcKey::kKeypadEnter:
      return KeyPress{10, 0xE0};
    case PcKey::kBackspace:
      return KeyPress{127, 0x0E};
    case PcKey::kEscape:
      return KeyPress{27, 0x01};
    case PcKey::kTab:
      return KeyPress{0, 0x94};
    default:
      break;
  }
  if (key != PcKey::kNone) return std::nullopt;
  if (c >= 'a' && c <= 'z') return KeyPress{static_cast<uint8_t>(c - 'a' + 1), UsScanCode(c)};
  switch (c) {
    case '2':
      return KeyPress{0, 0x03};
    case '6':
      return KeyPress{30, 0x07};
    case '-':
      return KeyPress{31, 0x0C};
    case '[':
      return KeyPress{27, 0x1A};
    case '\\':
      return KeyPress{28, 0x2B};
    case ']':
      return KeyPress{29, 0x1B};
    case ' ':
      return KeyPress{' ', 0x39};
    default:
      return std::nullopt;
  }
}

std::optional<KeyPress> AlternateForm(PcKey key, char c) {
  switch (key) {
    case PcKey::kBackspace:
      return KeyPress{0, 0x0E};
    case PcKey::kEscape:
      return KeyPress{0, 0x01};
    case PcKey::kTab:
      return KeyPress{0, 0xA5};
    default:
      break;
  }
  if (key != PcKey::kNone) return std::nullopt;
  if (c >= 'a' && c <= 'z') return KeyPress{0, UsScanCode(c)};
  if (c >= '1' && c <= '9') return KeyPress{0, static_cast<uint8_t>(0x78 + c - '1')};
  switch (c) {
    case '0':
      return KeyPress{0, 0x81};
    case '-':
      return KeyPress{0, 0x82};
    case '=':
      return KeyPress{0, 0x83};
    case ' ':
      return KeyPress{' ', 0x39};
    default:
      return std::nullopt;
  }
}

std::optional<KeyPress> PlainForm(PcKey key, char c, bool shift) {
  switch (key) {
    case PcKey::kEnter:
      return KeyPress{13, 0x1C};
    case PcKey::kKeypadEnter:
      return KeyPress{13, 0xE0};
    case PcKey::kEscape:
      return KeyPress{27, 0x01};
    case PcKey::kBackspace:
      return KeyPress{8, 0x0E};
    case PcKey::kTab:
      return shift ? KeyPress{0, 0x0F} : KeyPress{9, 0x0F};
    default:
      break;
  }
  if (key != PcKey::kNone || c < 0x20 || c >= 0x7F) return std::nullopt;
  if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return KeyPress{static_cast<uint8_t>(c), UsScanCode(c)};
}

std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<uint8_t>(codePoint);
  for (size_t i = 0; i < kCp437Upper.size(); ++i) {
    if (kCp437Upper[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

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

}  // namespace karvellon
