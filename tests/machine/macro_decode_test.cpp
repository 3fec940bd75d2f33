// The decoded form of macro strings: one operation a command, its numbers read, its place in
// the text kept, and a fault operation where the text goes wrong.
#include "machine/macro_decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvellon {
namespace {

using namespace std::string_literals;

// The operations as one line: "kind a b @start", separated by "; ".
std::string Described(const std::vector<MacroOp>& ops) {
  static constexpr const char* kNames[] = {"end",   "by",   "to",    "blank", "nomove", "colour",
                                           "scale", "turn", "paint", "call",  "fault"};
  std::string line;
  for (const MacroOp& op : ops) {
    if (!line.empty()) line += "; ";
    line += kNames[op.kind];
    line +=
        " " + std::to_string(op.a) + " " + std::to_string(op.b) + " @" + std::to_string(op.start);
  }
  return line;
}

std::string Decode(const std::string& text) {
  std::vector<MacroOp> ops;
  DecodeMacro(text, ops);
  return Described(ops);
}

struct DecodeCase {
  std::string text;
  const char* ops;
};

TEST(MacroDecode, EachCommandIsOneOperationAtItsPlace) {
  const DecodeCase cases[] = {
      {"", "end 0 0 @0"},
      {"   ", "end 0 0 @0"},
      {"U3D4L5R6", "by 0 -3 @0; by 0 4 @2; by -5 0 @4; by 6 0 @6; end 0 0 @8"},
      {"EFGH2", "by 1 -1 @0; by 1 1 @1; by -1 1 @2; by -2 -2 @3; end 0 0 @5"},
      {"U;R-3", "by 0 0 @0; by -3 0 @2; end 0 0 @5"},
      // Blanks inside numbers and around the comma, lower case, and ";" after a number.
      {" bm 1 0 , 2 0 ;nu", "blank 0 0 @0; to 10 20 @2; nomove 0 0 @15; by 0 -1 @16; end 0 0 @17"},
      {"M+8,-20M8,-20M-+-3,4", "by 8 -20 @0; to 8 -20 @7; by 3 4 @13; end 0 0 @20"},
      {"C20S6A3TA-45P1,8",
       "colour 20 0 @0; scale 6 0 @3; turn 270 0 @5; turn -45 0 @7; "
       "paint 1 8 @12; end 0 0 @16"},
      {"A256", "turn 0 0 @0; end 0 0 @4"},  // the low 8 bits: 0
      {"X\x03\x34\x12R1"s, "call 4660 0 @0; by 1 0 @4; end 0 0 @6"},
      {"X\x03\xff\xff"s, "call -1 0 @0; end 0 0 @4"},  // handle 65535
      {"S255BL32767", "scale 255 0 @0; blank 0 0 @4; by -32767 0 @5; end 0 0 @11"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.text), c.ops) << c.text;
}

TEST(MacroDecode, AFaultyCommandBecomesTheLastOperationWithItsPlace) {
  const DecodeCase cases[] = {
      {"R5.5", "by 5 0 @0; fault 0 0 @2"},
      {"U1 TA+ 400R1", "by 0 -1 @0; fault 0 0 @3"},
      {"C99999", "fault 0 0 @0"},
      {"R2 C", "by 2 0 @0; fault 0 0 @3"},
      {"BM5;5", "blank 0 0 @0; fault 0 0 @1"},
      {"S0", "fault 0 0 @0"},
      {"A4", "fault 0 0 @0"},
      {"TB", "fault 0 0 @0"},
      {"U-", "fault 0 0 @0"},
      {"\tR1", "fault 0 0 @0"},
      {"R1X\x03\x00"s, "by 1 0 @0; fault 0 0 @2"},
      {"X\x09\x00\x00"s, "fault 0 0 @0"},
      {"D1 X\x02\x00\x00R1"s, "by 0 1 @0; fault 1 0 @3"},  // a type mismatch
      {"X\x02 \x00"s, "fault 1 0 @0"},                     // no blanks skipped in a reference
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.text), c.ops) << c.text;
}

TEST(MacroDecode, AppendsToWhatIsThere) {
  std::vector<MacroOp> ops;
  DecodeMacro("R1", ops);
  DecodeMacro("Q", ops);
  EXPECT_EQ(Described(ops), "by 1 0 @0; end 0 0 @2; fault 0 0 @0");
}

}  // namespace
}  // namespace karvellon
