#include "lettering/glyphs.hpp"

#include <gtest/gtest.h>

#include <string>

#include "machine/machine.hpp"
#include "support/pixel_sets.hpp"
#include "support/test_host.hpp"

namespace karvellon {
namespace {

using testing::AddStroke;
using testing::LitPixels;
using testing::PixelSet;

class GlyphTableTest : public ::testing::Test {
 protected:
  GlyphTableTest() {
    machine.EnterGraphicsMode();
    InstallGlyphs(machine, glyphs);
  }

  // Runs one string at scale 4 from (320, 240) on a cleared screen.
  void RunAlone(const std::string& macro) {
    machine.ClearScreen();
    machine.RunMacro("S4BM320,240");
    machine.RunMacro(macro);
  }
  Pen PenNow() { return machine.Surface().PenPosition(); }

  testing::TestHost host;
  Machine machine{host};
  GlyphTable glyphs;
};

TEST_F(GlyphTableTest, FillsExactlyTheCodes32To122) {
  for (size_t code = 0; code < glyphs.size(); ++code)
    EXPECT_EQ(glyphs[code].empty(), code < 32 || code > 122) << "code " << code;
}

TEST_F(GlyphTableTest, WritesNoOtherEntryAndASecondCallChangesNothing) {
  GlyphTable marked;
  marked.fill("untouched");
  InstallGlyphs(machine, marked);
  for (size_t code = 0; code < marked.size(); ++code) {
    const bool glyph = code >= 32 && code <= 122;
    EXPECT_EQ(marked[code], glyph ? glyphs[code] : "untouched") << "code " << code;
  }
  const GlyphTable first = glyphs;
  InstallGlyphs(machine, glyphs);
  EXPECT_EQ(glyphs, first);
}

TEST_F(GlyphTableTest, GlyphStringsUseOnlyRelativeMovesAndPrefixes) {
  for (int code = 32; code <= 122; ++code) {
    EXPECT_EQ(glyphs[code].find_first_not_of("UDLREFGHMBN0123456789+-,"), std::string::npos)
        << "code " << code << ": " << glyphs[code];
    // Every M is relative: a sign follows it.
    for (size_t at = glyphs[code].find('M'); at != std::string::npos;
         at = glyphs[code].find('M', at + 1)) {
      const char sign = glyphs[code][at + 1];
      EXPECT_TRUE(sign == '+' || sign == '-') << "code " << code;
    }
  }
}

struct EndPoint {
  int code;
  int x;
  int y;
};

// Where each glyph leaves the pen, in font units. The dollar sign, the commercial at, both
// parentheses and the question mark come back to the baseline.
constexpr EndPoint kEndPoints[] = {
    {32, 7, 0},    // space
    {33, 14, 0},   // exclamation mark
    {34, 15, 0},   // quotation mark
    {35, 14, 0},   // number sign
    {36, 14, 0},   // dollar sign
    {37, 19, 0},   // percent sign
    {38, 15, 0},   // ampersand
    {39, 8, 0},    // apostrophe
    {40, 14, 0},   // left parenthesis
    {41, 14, 0},   // right parenthesis
    {42, 14, 0},   // asterisk
    {43, 14, 0},   // plus sign
    {44, 8, 0},    // comma
    {45, 14, 0},   // hyphen-minus
    {46, 14, 0},   // full stop
    {47, 14, 0},   // solidus
    {48, 15, 0},   // digit 0
    {49, 15, 0},   // digit 1
    {50, 15, 0},   // digit 2
    {51, 14, 0},   // digit 3
    {52, 16, 0},   // digit 4
    {53, 14, 0},   // digit 5
    {54, 14, 0},   // digit 6
    {55, 13, 0},   // digit 7
    {56, 14, 0},   // digit 8
    {57, 14, 0},   // digit 9
    {58, 8, 0},    // colon
    {59, 8, 0},    // semicolon
    {60, 14, 0},   // less-than sign
    {61, 14, 0},   // equals sign
    {62, 14, 0},   // greater-than sign
    {63, 17, 0},   // question mark
    {64, 14, 0},   // commercial at
    {65, 14, 0},   // capital A
    {66, 14, 0},   // capital B
    {67, 14, 0},   // capital C
    {68, 14, 0},   // capital D
    {69, 14, 0},   // capital E
    {70, 14, 0},   // capital F
    {71, 14, 0},   // capital G
    {72, 14, 0},   // capital H
    {73, 12, 0},   // capital I
    {74, 16, 0},   // capital J
    {75, 14, 0},   // capital K
    {76, 14, 0},   // capital L
    {77, 18, 0},   // capital M
    {78, 14, 0},   // capital N
    {79, 14, 0},   // capital O
    {80, 14, 0},   // capital P
    {81, 14, 0},   // capital Q
    {82, 14, 0},   // capital R
    {83, 14, 0},   // capital S
    {84, 14, 0},   // capital T
    {85, 14, 0},   // capital U
    {86, 16, 0},   // capital V
    {87, 14, 0},   // capital W
    {88, 14, 0},   // capital X
    {89, 14, 0},   // capital Y
    {90, 14, 0},   // capital Z
    {91, 14, 0},   // left square bracket
    {92, 14, 0},   // reverse solidus
    {93, 14, 0},   // right square bracket
    {94, 14, 0},   // circumflex accent
    {95, 14, 0},   // low line
    {96, 10, 0},   // grave accent
    {97, 14, 0},   // small a
    {98, 14, 0},   // small b
    {99, 14, 0},   // small c
    {100, 14, 0},  // small d
    {101, 14, 0},  // small e
    {102, 14, 0},  // small f
    {103, 14, 0},  // small g
    {104, 14, 0},  // small h
    {105, 6, 0},   // small i
    {106, 14, 0},  // small j
    {107, 16, 0},  // small k
    {108, 6, 0},   // small l
    {109, 14, 0},  // small m
    {110, 14, 0},  // small n
    {111, 14, 0},  // small o
    {112, 14, 0},  // small p
    {113, 14, 0},  // small q
    {114, 14, 0},  // small r
    {115, 16, 0},  // small s
    {116, 14, 0},  // small t
    {117, 14, 0},  // small u
    {118, 14, 0},  // small v
    {119, 14, 0},  // small w
    {120, 14, 0},  // small x
    {121, 14, 0},  // small y
    {122, 14, 0},  // small z
};

TEST_F(GlyphTableTest, EveryGlyphEndsAtItsEndPointAtScale4) {
  ASSERT_EQ(std::size(kEndPoints), 91u);
  for (const EndPoint& end : kEndPoints) {
    RunAlone(glyphs[end.code]);
    EXPECT_EQ(PenNow().x, 320 + end.x) << "code " << end.code;
    EXPECT_EQ(PenNow().y, 240 + end.y) << "code " << end.code;
  }
}

// The extent of the strokes, relative to the start of the baseline, as far as the font fixes
// it. kAny leaves a side unchecked.
constexpr int kAny = 1000;
struct Extent {
  char character;
  int left;
  int top;
  int right;
  int bottom;
};

constexpr Extent kExtents[] = {
    // Capitals: 20 tall, 8 wide, but for I, J, M, V and the tail of Q.
    {'A', 0, -20, 8, 0},
    {'B', 0, -20, 8, 0},
    {'C', 0, -20, 8, 0},
    {'D', 0, -20, 8, 0},
    {'E', 0, -20, 8, 0},
    {'F', 0, -20, 8, 0},
    {'G', 0, -20, 8, 0},
    {'H', 0, -20, 8, 0},
    {'I', 0, -20, 6, 0},
    {'J', 0, -20, 10, 0},
    {'K', 0, -20, 8, 0},
    {'L', 0, -20, 8, 0},
    {'M', 0, -20, 12, 0},
    {'N', 0, -20, 8, 0},
    {'O', 0, -20, 8, 0},
    {'P', 0, -20, 8, 0},
    {'Q', 0, -20, 8, 2},
    {'R', 0, -20, 8, 0},
    {'S', 0, -20, 8, 0},
    {'T', 0, -20, 8, 0},
    {'U', 0, -20, 8, 0},
    {'V', 0, -20, 10, 0},
    {'W', 0, -20, 8, 0},
    {'X', 0, -20, 8, 0},
    {'Y', 0, -20, 8, 0},
    {'Z', 0, -20, 8, 0},
    // Digits: 20 tall, 8 wide, but the 1.
    {'0', 0, -20, 8, 0},
    {'1', 0, -20, 6, 0},
    {'2', 0, -20, 8, 0},
    {'3', 0, -20, 8, 0},
    {'4', 0, -20, 8, 0},
    {'5', 0, -20, 8, 0},
    {'6', 0, -20, 8, 0},
    {'7', 0, -20, 8, 0},
    {'8', 0, -20, 8, 0},
    {'9', 0, -20, 8, 0},
    // Small letters: x-height 10, ascenders, the dots of i and j, descenders; k and s widths.
    {'a', kAny, -10, kAny, 0},
    {'b', kAny, -18, kAny, 0},
    {'c', kAny, -10, kAny, 0},
    {'d', kAny, -18, kAny, 0},
    {'e', kAny, -10, kAny, 0},
    {'f', -2, -18, kAny, 0},
    {'g', kAny, -10, kAny, 0},
    {'h', kAny, -16, kAny, 0},
    {'i', kAny, -12, kAny, 0},
    {'j', kAny, -12, kAny, 4},
    {'k', 0, -16, 10, 0},
    {'l', kAny, -16, kAny, 0},
    {'m', kAny, -10, kAny, 0},
    {'n', kAny, -10, kAny, 0},
    {'o', kAny, -10, kAny, 0},
    {'p', kAny, -10, kAny, 4},
    {'q', kAny, -10, kAny, 4},
    {'r', kAny, -10, kAny, 0},
    {'s', 2, -11, 10, 0},
    {'t', kAny, -16, kAny, 0},
    {'u', kAny, -10, kAny, 0},
    {'v', kAny, -10, kAny, 0},
    {'w', kAny, -10, kAny, 0},
    {'x', kAny, -10, kAny, 0},
    {'y', kAny, -10, kAny, 5},
    {'z', kAny, -10, kAny, 0},
    // Symbols.
    {'(', kAny, -18, kAny, 2},
    {')', kAny, -18, kAny, 2},
    {'?', kAny, kAny, kAny, 2},
    {',', -2, -2, kAny, 4},
    {'_', 0, 1, 8, 1},
    {'-', 0, -10, 8, -10},
    {'=', kAny, -12, kAny, -8},
    {'+', 0, -13, 8, -7},
    {'*', 0, -13, 8, -7},
    {'@', kAny, -17, kAny, -3},
    {'&', -3, kAny, kAny, kAny},
    {'\'', -2, -20, kAny, -14},
    {';', -2, kAny, kAny, kAny},
    {'%', -1, kAny, kAny, kAny},
    {'"', kAny, -20, kAny, kAny},  // lies above -14; see below
    {'`', kAny, -20, kAny, -14},
};

TEST_F(GlyphTableTest, StrokesKeepToTheirExtents) {
  for (const Extent& expected : kExtents) {
    RunAlone(glyphs[static_cast<unsigned char>(expected.character)]);
    const PixelSet lit = LitPixels(machine.Surface());
    ASSERT_FALSE(lit.empty()) << expected.character;
    int left = 1000, top = 1000, right = -1000, bottom = -1000;
    for (const auto& [x, y] : lit) {
      left = std::min(left, x - 320);
      right = std::max(right, x - 320);
      top = std::min(top, y - 240);
      bottom = std::max(bottom, y - 240);
    }
    if (expected.left != kAny) {
      EXPECT_EQ(left, expected.left) << expected.character;
    }
    if (expected.top != kAny) {
      EXPECT_EQ(top, expected.top) << expected.character;
    }
    if (expected.right != kAny) {
      EXPECT_EQ(right, expected.right) << expected.character;
    }
    if (expected.bottom != kAny) {
      EXPECT_EQ(bottom, expected.bottom) << expected.character;
    }
  }
  // The quotation mark lies between the cap line and -14 without reaching down to it.
  RunAlone(glyphs['"']);
  for (const auto& [x, y] : LitPixels(machine.Surface())) EXPECT_LE(y - 240, -14) << x;
}

TEST_F(GlyphTableTest, CapitalHIsTwoStemsAndABar) {
  RunAlone(glyphs['H']);
  PixelSet expected;
  AddStroke(expected, 320, 240, 320, 220);
  AddStroke(expected, 328, 220, 328, 240);
  AddStroke(expected, 328, 230, 320, 230);
  EXPECT_EQ(LitPixels(machine.Surface()), expected);
  EXPECT_EQ(PenNow(), (Pen{334, 240, 128, 128}));
}

TEST_F(GlyphTableTest, CapitalIIsSymmetricAboutItsStem) {
  RunAlone(glyphs['I']);
  PixelSet expected;
  AddStroke(expected, 320, 240, 326, 240);
  AddStroke(expected, 323, 240, 323, 220);
  AddStroke(expected, 320, 220, 326, 220);
  EXPECT_EQ(LitPixels(machine.Surface()), expected);
}

TEST_F(GlyphTableTest, SpaceDrawsNothingAndAdvancesSeven) {
  RunAlone(glyphs[' ']);
  EXPECT_TRUE(LitPixels(machine.Surface()).empty());
  EXPECT_EQ(PenNow(), (Pen{327, 240, 128, 128}));
}

TEST_F(GlyphTableTest, GlyphsRunBackToBackKeepTheBaseline) {
  RunAlone(glyphs['H'] + glyphs['I']);
  EXPECT_EQ(PenNow(), (Pen{346, 240, 128, 128}));
}

TEST_F(GlyphTableTest, CodesWithoutGlyphDrawNothingAndTakeNoRoom) {
  for (int code : {0, 31, 123, 124, 125, 126, 255}) {
    RunAlone(glyphs[code]);
    EXPECT_TRUE(LitPixels(machine.Surface()).empty()) << code;
    EXPECT_EQ(PenNow(), (Pen{320, 240, 128, 128})) << code;
  }
}

}  // namespace
}  // namespace karvellon
