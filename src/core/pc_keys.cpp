/*
 * Turns a key, named by PcKey or by the character it bears, into the character and scan code a PC
 * keyboard reports, and text into code page 437. ControlForm, AlternateForm and PlainForm look at
 * the named key first and at the character only when the key is kNone. They have no entry for the
 * function keys and the cursor block, whose codes come from ExtendedKeyCodes instead. The presses
 * they return leave shift, ctrl and alt false, so a caller that needs those flags sets them
 * itself. All state is constant tables, so calls may come in any order and returned spans and
 * pointers stay valid.
 */
#include "core/pc_keys.hpp"

#include <array>

namespace karvellon {

namespace {

// The character keys row by row, as a US keyboard has them, and the Space bar.
constexpr std::array<CharacterKey, 48> kCharacterKeys{{
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09},
    {'9', '(', 0x0A},  {'0', ')', 0x0B}, {'-', '_', 0x0C},  {'=', '+', 0x0D},
    {'q', 'Q', 0x10},  {'w', 'W', 0x11}, {'e', 'E', 0x12},  {'r', 'R', 0x13},
    {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16},  {'i', 'I', 0x17},
    {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21},
    {'g', 'G', 0x22},  {'h', 'H', 0x23}, {'j', 'J', 0x24},  {'k', 'K', 0x25},
    {'l', 'L', 0x26},  {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
    {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D},  {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30}, {'n', 'N', 0x31},  {'m', 'M', 0x32},
    {',', '<', 0x33},  {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', kSpaceScan},
}};

// The extended keys: alone, with shift, with control, with alternate.
constexpr std::array<ExtendedKey, 22> kExtendedKeys{{
    {PcKey::kF1, {0x3B, 0x54, 0x5E, 0x68}},     {PcKey::kF2, {0x3C, 0x55, 0x5F, 0x69}},
    {PcKey::kF3, {0x3D, 0x56, 0x60, 0x6A}},     {PcKey::kF4, {0x3E, 0x57, 0x61, 0x6B}},
    {PcKey::kF5, {0x3F, 0x58, 0x62, 0x6C}},     {PcKey::kF6, {0x40, 0x59, 0x63, 0x6D}},
    {PcKey::kF7, {0x41, 0x5A, 0x64, 0x6E}},     {PcKey::kF8, {0x42, 0x5B, 0x65, 0x6F}},
    {PcKey::kF9, {0x43, 0x5C, 0x66, 0x70}},     {PcKey::kF10, {0x44, 0x5D, 0x67, 0x71}},
    {PcKey::kF11, {0x85, 0x87, 0x89, 0x8B}},    {PcKey::kF12, {0x86, 0x88, 0x8A, 0x8C}},
    {PcKey::kHome, {0x47, 0x47, 0x77, 0x97}},   {PcKey::kUp, {0x48, 0x48, 0x8D, 0x98}},
    {PcKey::kPageUp, {0x49, 0x49, 0x84, 0x99}}, {PcKey::kLeft, {0x4B, 0x4B, 0x73, 0x9B}},
    {PcKey::kRight, {0x4D, 0x4D, 0x74, 0x9D}},  {PcKey::kEnd, {0x4F, 0x4F, 0x75, 0x9F}},
    {PcKey::kDown, {0x50, 0x50, 0x91, 0xA0}},   {PcKey::kPageDown, {0x51, 0x51, 0x76, 0xA1}},
    {PcKey::kInsert, {0x52, 0x52, 0x92, 0xA2}}, {PcKey::kDelete, {0x53, 0x53, 0x93, 0xA3}},
}};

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

std::span<const CharacterKey> UsCharacterKeys() {
  return kCharacterKeys;
}

// Matches either column, so '1' and '!' both give the key with scan code 0x02. Control characters
// and bytes outside ASCII match nothing.
const CharacterKey* FindCharacterKey(char c) {
  for (const CharacterKey& key : kCharacterKeys)
    if (key.plain == c || key.shifted == c) return &key;
  return nullptr;
}

// No key in the table has scan code 0, so 0 can stand for "none".
uint8_t UsScanCode(char c) {
  const CharacterKey* key = FindCharacterKey(c);
  return key != nullptr ? key->scanCode : 0;
}

std::span<const ExtendedKey> ExtendedKeys() {
  return kExtendedKeys;
}

std::optional<ExtendedCodes> ExtendedKeyCodes(PcKey key) {
  for (const ExtendedKey& extended : kExtendedKeys)
    if (extended.key == key) return extended.codes;
  return std::nullopt;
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
      // Character 0 marks an extended key, which is then told apart by its scan code alone.
      return KeyPress{0, 0x94};
    default:
      break;
  }
  // A named key without a control form, such as F1, ends here, so whatever `c` holds is ignored.
  if (key != PcKey::kNone) return std::nullopt;
  // Letters count from 1: 'c' gives character 3 with scan code 0x2E. An upper-case letter falls
  // through to nullopt.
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
      return kSpaceKey;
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
  // The digits run on from 0x78, so '1' gives 0x78 and '9' gives 0x80.
  if (c >= '1' && c <= '9') return KeyPress{0, static_cast<uint8_t>(0x78 + c - '1')};
  switch (c) {
    // '0' follows '9' on the keyboard row but precedes '1' in ASCII; the formula above would give
    // it 0x77, the code of Home with control.
    case '0':
      return KeyPress{0, 0x81};
    case '-':
      return KeyPress{0, 0x82};
    case '=':
      return KeyPress{0, 0x83};
    case ' ':
      return kSpaceKey;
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
      // With shift, Tab becomes an extended key: the scan code stays 0x0F and the character drops
      // to 0.
      return shift ? KeyPress{0, 0x0F} : KeyPress{9, 0x0F};
    default:
      break;
  }
  // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where it
  // is unsigned they fail the second. What passes is printable ASCII, and the table has a key for
  // each such character.
  if (key != PcKey::kNone || c < 0x20 || c >= 0x7F) return std::nullopt;
  // Shift alters only letters here. The scan code is the same in either case: 'a' becomes 'A',
  // still 0x1E.
  if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return KeyPress{static_cast<uint8_t>(c), UsScanCode(c)};
}

// Printable ASCII maps to itself; the rest is searched by exact code point, the index giving the
// low seven bits. 'é' is at index 2, hence 0x82.
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<uint8_t>(codePoint);
  for (size_t i = 0; i < kCp437Upper.size(); ++i) {
    if (kCp437Upper[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

// `text` must not be empty, since its first byte is read unchecked. Each call removes at least one
// byte, so a loop that runs until the text is empty ends.
char32_t TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // A stray continuation byte or a sequence cut off by the end of the text costs one byte;
  // decoding resumes at the byte after it.
  if (length == 0 || length > text.size()) {
    text.remove_prefix(1);
    return U'\uFFFD';
  }
  // The mask strips the length bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
  // 0x29 is 0xE9, 'é'. A single byte skips the mask, which would cut 'A' (0x41) to 0x01.
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      // The byte that broke the sequence is left in place, as it may start a character of its own.
      text.remove_prefix(i);
      return U'\uFFFD';
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  text.remove_prefix(length);
  return cp;
}

}  // namespace karvellon
