/*
 * Turns a key's written name into the key press it stands for, or nothing when no form matches. A
 * single character is looked up as typed, case included. Longer text is lowercased, tried against
 * the fixed names, and last read as alt or control with one letter.
 */
#include "platform/headless/key_names.hpp"

#include <array>
#include <cctype>
#include <string>

#include "core/pc_keys.hpp"

namespace karvellon {

namespace {

// The keys named by what they are rather than by the character they type.
struct NamedKey {
  std::string_view name;
  PcKey key;
};

// Names must be lowercase, since they are compared with lowered text. The size must match the
// entries: a spare slot would have an empty name and match empty input.
constexpr std::array<NamedKey, 25> kNamedKeys{{
    {"enter", PcKey::kEnter},
    {"escape", PcKey::kEscape},
    {"tab", PcKey::kTab},
    {"f1", PcKey::kF1},
    {"f2", PcKey::kF2},
    {"f3", PcKey::kF3},
    {"f4", PcKey::kF4},
    {"f5", PcKey::kF5},
    {"f6", PcKey::kF6},
    {"f7", PcKey::kF7},
    {"f8", PcKey::kF8},
    {"f9", PcKey::kF9},
    {"f10", PcKey::kF10},
    {"f11", PcKey::kF11},
    {"f12", PcKey::kF12},
    {"up", PcKey::kUp},
    {"down", PcKey::kDown},
    {"left", PcKey::kLeft},
    {"right", PcKey::kRight},
    {"home", PcKey::kHome},
    {"end", PcKey::kEnd},
    {"pageup", PcKey::kPageUp},
    {"pagedown", PcKey::kPageDown},
    {"insert", PcKey::kInsert},
    {"delete", PcKey::kDelete},
}};

std::optional<KeyPress> NamedKeyPress(std::string_view lower) {
  if (lower == "space") return kSpaceKey;
  if (lower == "shift+tab") {
    KeyPress press = *PlainForm(PcKey::kTab, 0, true);
    press.shift = true;
    return press;
  }
  if (lower == "ctrl+break") return KeyPress{0, kBreakScan, false, true};
  if (lower == "shift") return KeyPress{0, kLeftShiftScan, true, false, false, true};
  if (lower == "ctrl") return KeyPress{0, kCtrlScan, false, true, false, true};
  if (lower == "alt") return KeyPress{0, kAltScan, false, false, true, true};
  for (const NamedKey& named : kNamedKeys) {
    if (named.name != lower) continue;
    // An extended key types no character, so its press carries 0 and the code alone; the others
    // take PlainForm.
    if (const auto codes = ExtendedKeyCodes(named.key)) return KeyPress{0, codes->plain};
    return PlainForm(named.key, 0, false);
  }
  return std::nullopt;
}

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<KeyPress> ParseKeyName(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    const CharacterKey* key = FindCharacterKey(c);
    if (key == nullptr) return std::nullopt;
    // Shift is set only when the character is the key's shifted form and differs from its plain
    // one: with plain 'a' and shifted 'A', "A" sets it and "a" does not.
    return KeyPress{static_cast<uint8_t>(c), key->scanCode, key->shifted == c && key->plain != c};
  }
  // Names are matched without regard to case: "Space", "space", "Alt+a".
  const std::string lower = Lowercase(name);
  // Goes before the prefix test, which would reject "ctrl+break" because "break" is not one
  // letter.
  if (const auto named = NamedKeyPress(lower)) return named;

  const bool alt = lower.starts_with("alt+");
  const bool ctrl = lower.starts_with("ctrl+");
  if (alt || ctrl) {
    // Skips the prefix, 4 characters for "alt+" or 5 for "ctrl+", so "ctrl+c" leaves "c".
    const std::string_view rest = std::string_view(lower).substr(alt ? 4 : 5);
    if (rest.size() != 1 || rest[0] < 'a' || rest[0] > 'z') return std::nullopt;
    // Alternate with a letter is an extended key; control with a letter gives codes 1 to 26.
    std::optional<KeyPress> press =
        alt ? AlternateForm(PcKey::kNone, rest[0]) : ControlForm(PcKey::kNone, rest[0]);
    press->alt = alt;
    press->ctrl = ctrl;
    return press;
  }
  return std::nullopt;
}

}  // namespace karvellon
