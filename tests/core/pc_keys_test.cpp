#include "core/pc_keys.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace karvellon {
namespace {

// The letter rows as a PC numbers them: alternate with a letter reports these codes.
TEST(PcKeys, LetterRowsCarryThePcScanCodes) {
  const struct {
    std::string_view letters;
    uint8_t first;
  } rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.letters.size(); ++i) {
      const char c = row.letters[i];
      EXPECT_EQ(UsScanCode(c), row.first + i) << c;
      EXPECT_EQ(UsScanCode(static_cast<char>(c - 'a' + 'A')), row.first + i) << c;
    }
  }
  EXPECT_EQ(UsScanCode(' '), 0x39);
  EXPECT_EQ(kSpaceKey, (KeyPress{' ', 0x39}));
  EXPECT_EQ(kBreakScan, 0x46);
  EXPECT_EQ(UsScanCode('\t'), 0);
  EXPECT_EQ(UsScanCode('\x7f'), 0);
}

TEST(PcKeys, EachCharacterOnOneKeyAndEachKeyOneCode) {
  std::set<char> characters;
  std::set<uint8_t> codes;
  for (const CharacterKey& key : UsCharacterKeys()) {
    EXPECT_TRUE(codes.insert(key.scanCode).second) << key.plain;
    EXPECT_TRUE(characters.insert(key.plain).second) << key.plain;
    if (key.shifted != key.plain) {
      EXPECT_TRUE(characters.insert(key.shifted).second) << key.plain;
    }
  }
  // Every printable ASCII character is on some key.
  for (char c = 0x20; c < 0x7F; ++c) EXPECT_TRUE(characters.contains(c)) << c;
}

// F1 to F10 run 3B to 44 alone, then 54 to 5D, 5E to 67 and 68 to 71 with shift, control and
// alternate; F11 and F12 take 85 to 8C.
TEST(PcKeys, FunctionKeysInTheirFourForms) {
  for (int i = 0; i < 10; ++i) {
    const auto codes = ExtendedKeyCodes(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + i));
    ASSERT_TRUE(codes.has_value()) << i;
    EXPECT_EQ(codes->plain, 0x3B + i);
    EXPECT_EQ(codes->shift, 0x54 + i);
    EXPECT_EQ(codes->ctrl, 0x5E + i);
    EXPECT_EQ(codes->alt, 0x68 + i);
  }
  EXPECT_EQ(ExtendedKeyCodes(PcKey::kF11)->plain, 0x85);
  EXPECT_EQ(ExtendedKeyCodes(PcKey::kF12)->alt, 0x8C);
  EXPECT_EQ(ExtendedKeyCodes(PcKey::kPageUp)->ctrl, 0x84);
  EXPECT_FALSE(ExtendedKeyCodes(PcKey::kEnter).has_value());
  EXPECT_FALSE(ExtendedKeyCodes(PcKey::kNone).has_value());
}

}  // namespace
}  // namespace karvellon
