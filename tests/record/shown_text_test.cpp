/*
 * Checks how a string is made printable for a message: control bytes and bytes from 0x7f up become
 * \x escapes, and a long value ends in "...", after 40 bytes for Quoted and 200 for ShownName.
 */
#include "record/shown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karvellon {
namespace {

TEST(ShownText, ValuesAreShownPrintableAndCutShort) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", "''"},
      {"step:3", "'step:3'"},
      {"\x1b[2J", "'\\x1b[2J'"},
      {"a\nb\rc\td", "'a\\x0ab\\x0dc\\x09d'"},
      {"\x7f\xc3\xa9", "'\\x7f\\xc3\\xa9'"},
      {std::string(40, 'x'), "'" + std::string(40, 'x') + "'"},
      {std::string(41, 'x'), "'" + std::string(40, 'x') + "...'"},
      // Cut by the bytes of the value, so an escape is never split.
      {std::string(39, 'x') + "\x01\x02", "'" + std::string(39, 'x') + "\\x01...'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.text), c.quoted);
}

TEST(ShownText, FileNamesKeepTwoHundredBytes) {
  EXPECT_EQ(ShownName("/tmp/shots/board.png"), "/tmp/shots/board.png");
  // Two literals, since a hex escape takes in every hex digit after it: \x1b followed by b would
  // be read as one number.
  EXPECT_EQ(ShownName("a\x1b"
                      "b.png"),
            "a\\x1bb.png");
  EXPECT_EQ(ShownName(std::string(200, 'n')), std::string(200, 'n'));
  EXPECT_EQ(ShownName(std::string(5000, 'n')), std::string(200, 'n') + "...");
}

}  // namespace
}  // namespace karvellon
