/*
 * Checks two ways of turning numbers into text. FormatField fits a whole number into a picture of
 * "#" positions, with an optional comma for grouping, and has fallbacks for numbers that are too
 * wide. NumberToText writes a number without a field, with a leading blank in place of a minus
 * sign, and rounds fractions to a whole number.
 */
#include "machine/number_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "machine/fault.hpp"

namespace karvellon {
namespace {

struct FieldCase {
  const char* format;
  int32_t value;
  std::string expected;
};

TEST(FormatField, CounterFieldExamples) {
  // The comma counts as a position, so twelve "#" and a comma make 13. "1,000" takes 5 and gets 8
  // blanks. The smallest int32 needs 14 characters and so gets the "%". The sign takes a position
  // too: "-99,999" just fills the 7 of "######,".
  const FieldCase cases[] = {
      {"############,", 1000, std::string(8, ' ') + "1,000"},
      {"############,", 25000, std::string(7, ' ') + "25,000"},
      {"############,", 0, std::string(12, ' ') + "0"},
      {"############,", 2147483000, "2,147,483,000"},
      {"############,", -1000, std::string(7, ' ') + "-1,000"},
      {"############,", std::numeric_limits<int32_t>::min(), "%-2,147,483,648"},
      {"############,", 999, std::string(10, ' ') + "999"},
      {"############,", 1000000, std::string(4, ' ') + "1,000,000"},
      // A whole number of groups: no comma before the first.
      {"############,", 123456, std::string(6, ' ') + "123,456"},
      {"############,", -123456789, " -123,456,789"},
      // Without the comma there is no grouping and the field is one position shorter.
      {"####", 1234, "1234"},
      {"####", 12, "  12"},
      {"####", -12, " -12"},
      // One to four characters too wide: "%" and the whole text; beyond that the exponent.
      {"#", 12345, "%12345"},
      {"####,", 1234567, "%1,234,567"},
      {"######,", -99999, "-99,999"},
      {"#####,", -99999, "%-99,999"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(FormatField(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
}

TEST(FormatField, FiveOrMoreTooWideGivesTheExponentialForm) {
  // Six digits in one position are five too many. Only the start and the exponent are checked,
  // which leaves the number of digits between them open.
  const std::string text = FormatField("#", 123456);
  EXPECT_EQ(text.substr(0, 3), "%1.");
  EXPECT_NE(text.find("E+05"), std::string::npos) << text;
}

TEST(FormatField, FormatWithoutDigitPositionsIsIllegal) {
  // The picture must consist of "#" positions: an empty one, one with a decimal point and one
  // starting with another character are refused.
  for (const char* format : {"", "#.#", "x##"}) {
    try {
      FormatField(format, 1);
      ADD_FAILURE() << "no fault for " << format;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.message, kIllegalFunctionCall);
    }
  }
}

// The blank keeps the place of the sign, so 495 and -495 would come out equally long.
TEST(NumberToText, BlankBeforeNonNegativeAndNothingAfter) {
  const struct {
    double n;
    const char* expected;
  } cases[] = {
      {0, " 0"},   {495, " 495"}, {-25, "-25"},          {-5, "-5"},
      {24, " 24"}, {2, " 2"},     {9999999, " 9999999"}, {-9999999, "-9999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.n), c.expected) << c.n;
}

TEST(NumberToText, ANumberBetweenWholesGoesToTheNearestHalvesAwayFromZero) {
  // Adding 0.5 and rounding down would fail here: 0.49999999999999994 + 0.5 is already 1.0 in a
  // double. The negative counterpart must give " 0", with no minus sign left over. The large
  // values show that all digits are written, without an exponent.
  const struct {
    double n;
    const char* expected;
  } cases[] = {
      {2.5, " 3"},
      {-2.5, "-3"},
      {0.5, " 1"},
      {-0.5, "-1"},
      {0.49999999999999994, " 0"},  // the largest below a half
      {-0.49999999999999994, " 0"},
      {1.4999999999999998, " 1"},
      {4503599627370495.5, " 4503599627370496"},  // the last with a half
      {9007199254740993.0, " 9007199254740992"},  // 2^53 + 1 is not a double: 2^53
      {1e17, " 100000000000000000"},
      {-1e17, "-100000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.n), c.expected) << c.n;
}

}  // namespace
}  // namespace karvellon
