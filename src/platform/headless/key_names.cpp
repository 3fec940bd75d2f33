/*
 * Turns the name of a key into the character, scan code and modifier flags its press reports.
 * ParseKeyName tries a single character in one table, then the lower-cased name in a second, then
 * a modifier by itself, and last a letter after alt+ or ctrl+. Both tables are constant, so calls
 * share no changing state. A name that matches nowhere gives an empty optional.
 */
#include "platform/headless/key_names.hpp"

#include <array>
#include <cctype>
#include <string>

namespace karvellon {

namespace {

// Scan codes of a US keyboard's character keys, indexed by the unshifted character.
struct CharacterKey {
  char plain;
  char shifted;
  uint8_t scanCode;
};

// Space has no entry here, so ParseKeyName must answer for it before it searches this table.
constexpr std::array<CharacterKey, 47> kCharacterKeys{{
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};

struct NamedKey {
  std::string_view name;
  KeyPress key;
};

// Character 0 is what marks a key as extended; the scan code alone then tells which key it is.
constexpr KeyPress Extended(uint8_t scanCode) {
  return KeyPress{0, scanCode};
}

// The names must stay in lower case: the input is lowered before the comparison, so an entry with
// a capital would never match.
const std::array<NamedKey, 28> kNamedKeys{{
    {"space", KeyPress{' ', 0x39}},
    {"enter", KeyPress{13, 0x1C}},
    {"escape", KeyPress{27, 0x01}},
    {"tab", KeyPress{9, 0x0F}},
    {"shift+tab", KeyPress{0, 0x0F, true}},
    {"f1", Extended(0x3B)},
    {"f2", Extended(0x3C)},
    {"f3", Extended(0x3D)},
    {"f4", Extended(0x3E)},
    {"f5", Extended(0x3F)},
    {"f6", Extended(0x40)},
    {"f7", Extended(0x41)},
    {"f8", Extended(0x42)},
    {"f9", Extended(0x43)},
    {"f10", Extended(0x44)},
    {"f11", Extended(0x85)},
    {"f12", Extended(0x86)},
    {"up", Extended(0x48)},
    {"down", Extended(0x50)},
    {"left", Extended(0x4B)},
    {"right", Extended(0x4D)},
    {"home", Extended(0x47)},
    {"end", Extended(0x4F)},
    {"pageup", Extended(0x49)},
    {"pagedown", Extended(0x51)},
    {"insert", Extended(0x52)},
    {"delete", Extended(0x53)},
    {"ctrl+break", KeyPress{0, 0x46, false, true}},
}};

const CharacterKey* FindCharacterKey(char c) {
  for (const CharacterKey& key : kCharacterKeys)
    if (key.plain == c || key.shifted == c) return &key;
  return nullptr;
}

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 0x7F are where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<KeyPress> ParseKeyName(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c == ' ') return KeyPress{' ', 0x39};
    const CharacterKey* key = FindCharacterKey(c);
    if (key == nullptr) return std::nullopt;
    // Shift is set when the character is the key's shifted one: '%' gives scan code 0x06 with
    // shift, '5' the same code without it.
    return KeyPress{static_cast<uint8_t>(c), key->scanCode, key->shifted == c};
  }
  // Names are matched without regard to case: "Space", "space", "Alt+a".
  const std::string lower = Lowercase(name);
  // This search must come before the ctrl+ branch, which takes a single letter only and would
  // refuse "ctrl+break".
  for (const NamedKey& named : kNamedKeys)
    if (named.name == lower) return named.key;

  if (lower == "shift") return KeyPress{0, 0x2A, true, false, false, true};
  if (lower == "ctrl") return KeyPress{0, 0x1D, false, true, false, true};
  if (lower == "alt") return KeyPress{0, 0x38, false, false, true, true};

  const bool alt = lower.starts_with("alt+");
  const bool ctrl = lower.starts_with("ctrl+");
  if (alt || ctrl) {
    const std::string_view rest = std::string_view(lower).substr(alt ? 4 : 5);
    if (rest.size() != 1 || rest[0] < 'a' || rest[0] > 'z') return std::nullopt;
    // The lookup cannot return null here: the check above leaves a to z, and the character table
    // has all 26.
    const uint8_t scanCode = FindCharacterKey(rest[0])->scanCode;
    // Alternate with a letter is an extended key; control with a letter gives codes 1 to 26.
    if (alt) return KeyPress{0, scanCode, false, false, true};
    // For example "ctrl+c" gives character 3 with scan code 0x2E.
    return KeyPress{static_cast<uint8_t>(rest[0] - 'a' + 1), scanCode, false, true};
  }
  return std::nullopt;
}

}  // namespace karvellon
