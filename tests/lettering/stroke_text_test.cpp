/*
 * Draws short texts with DrawStrokeText on a Machine and checks the pixels, the pen, the settings
 * and the code array afterwards. Draw() hands over the fixture's members and turns a Fault into
 * its message, so a test can see how far a stopped call got. Together the tests fix the order of
 * work: the turn comes first, then the walk that stores the character codes, and the position and
 * colour take effect only after that walk. A successful call empties its five texts, so Fill() has
 * to run again before the next drawing.
 */
#include "lettering/stroke_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/machine.hpp"
#include "support/pixel_sets.hpp"
#include "support/test_host.hpp"

namespace karvellon {
namespace {

using testing::AddStroke;
using testing::LitPixels;
using testing::PixelSet;
using testing::PixelsOfColour;

class StrokeTextTest : public ::testing::Test {
 protected:
  StrokeTextTest() {
    machine.EnterGraphicsMode();
    InstallGlyphs(machine, glyphs);
  }

  // The defaults give an upright drawing from (100, 100) in colour 9 at scale 4, where one font
  // unit is one pixel. The strings are moved into members because DrawStrokeText changes them in
  // place.
  void Fill(std::string textValue, std::string position = "BM100,100", std::string colour = "C9",
            std::string scale = "S4", std::string angle = " 0") {
    text = std::move(textValue);
    positionMacro = std::move(position);
    colourMacro = std::move(colour);
    scaleMacro = std::move(scale);
    angleText = std::move(angle);
  }

  // The fault message, if the call stopped with one.
  std::optional<std::string> Draw() {
    // Only a Fault becomes a result; an exception of another type leaves Draw() and fails the
    // test.
    try {
      DrawStrokeText(machine, text, glyphs, charCodes, positionMacro, colourMacro, scaleMacro,
                     angleText);
    } catch (const Fault& fault) {
      return fault.message;
    }
    return std::nullopt;
  }

  DrawingSurface& Surface() { return machine.Surface(); }
  Pen PenNow() { return machine.Surface().PenPosition(); }

  // The machine is constructed from the host, so the host has to be declared first.
  testing::TestHost host;
  Machine machine{host};
  GlyphTable glyphs;
  // Codes go in from slot 1, the first character's slot, and slot 0 is left alone. Several tests
  // store -1 beforehand: no code is negative, so a slot that still holds -1 was not written.
  CharCodeArray charCodes{};
  std::string text, positionMacro, colourMacro, scaleMacro, angleText;
};

TEST_F(StrokeTextTest, DrawsAtThePositionInTheColourAndScaleGiven) {
  Fill("HI");
  const GlyphTable before = glyphs;
  EXPECT_EQ(Draw(), std::nullopt);

  PixelSet expected;  // H from (100, 100), then I from (114, 100)
  AddStroke(expected, 100, 100, 100, 80);
  AddStroke(expected, 108, 80, 108, 100);
  AddStroke(expected, 108, 90, 100, 90);
  AddStroke(expected, 114, 100, 120, 100);
  AddStroke(expected, 117, 100, 117, 80);
  AddStroke(expected, 114, 80, 120, 80);
  EXPECT_EQ(PixelsOfColour(Surface(), 9), expected);
  // The same set as for colour 9 alone, so no pixel was lit in another colour.
  EXPECT_EQ(LitPixels(Surface()), expected);
  EXPECT_EQ(PenNow(), (Pen{126, 100, 128, 128}));

  // The settings stay in force, and all five texts are emptied.
  EXPECT_EQ(Surface().CurrentColour(), 9);
  EXPECT_EQ(Surface().Macro().scale, 4);
  // An angle of 0 sets the flag too, although the letters stay upright.
  EXPECT_TRUE(Surface().Macro().turned);
  EXPECT_EQ(text, "");
  EXPECT_EQ(positionMacro, "");
  EXPECT_EQ(colourMacro, "");
  EXPECT_EQ(scaleMacro, "");
  EXPECT_EQ(angleText, "");
  EXPECT_EQ(glyphs, before);
  EXPECT_EQ(charCodes[1], 'H');
  EXPECT_EQ(charCodes[2], 'I');
}

TEST_F(StrokeTextTest, ScaleShrinksAndEnlargesTheGlyphs) {
  Fill("H", "BM100,100", "C9", "S2");
  ASSERT_EQ(Draw(), std::nullopt);
  EXPECT_EQ(PenNow(), (Pen{107, 100, 128, 128}));  // 8 / 2 + 6 / 2
  EXPECT_EQ(Surface().At(100, 90), 9);             // 10 pixels tall
  // The stem is 20 units, at scale 2 that is 10 pixels: rows 100 up to 90 with both ends lit, so
  // row 89 is the first clear one.
  EXPECT_EQ(Surface().At(100, 89), 0);

  // Well away from the first H, because the screen is not cleared in between.
  Fill("H", "BM200,200", "C9", "S6");
  ASSERT_EQ(Draw(), std::nullopt);
  EXPECT_EQ(PenNow(), (Pen{221, 200, 128, 128}));  // 8 * 6 / 4 + 6 * 6 / 4
  EXPECT_EQ(Surface().At(200, 170), 9);            // 30 pixels tall
  EXPECT_EQ(Surface().At(200, 169), 0);
}

TEST_F(StrokeTextTest, LeadingBlankMovesTheFirstDigitOneSpaceRight) {
  Fill(" 12");
  ASSERT_EQ(Draw(), std::nullopt);
  int left = kScreenWidth;
  for (const auto& [x, y] : LitPixels(Surface())) left = std::min(left, x);
  // The space advances 7 without drawing, and the 1 starts at its own left edge: 100 + 7 = 107.
  EXPECT_EQ(left, 107);
  EXPECT_EQ(PenNow().x, 100 + 7 + 15 + 15);
}

TEST_F(StrokeTextTest, CodesWithoutGlyphTakeNoRoom) {
  Fill("HH");
  ASSERT_EQ(Draw(), std::nullopt);
  // A copy, because the clear and the second drawing change the screen it is compared with.
  const auto plain = std::vector<uint8_t>(Surface().Pixels().begin(), Surface().Pixels().end());
  const Pen plainEnd = PenNow();

  machine.ClearScreen();
  // The H takes slot 1 and nine codes without a glyph take slots 2 to 10, ending with 0xFF; the
  // last H takes slot 11.
  Fill(std::string("H{|}~\x01\x1f\x7f\x80\xff", 10) + "H");
  ASSERT_EQ(Draw(), std::nullopt);
  EXPECT_EQ(PenNow(), plainEnd);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), Surface().Pixels().begin()));
  EXPECT_EQ(charCodes[10], 255);  // codes are bytes 0 to 255, never negative
}

TEST_F(StrokeTextTest, TextWithoutGlyphsStillRunsTheSettings) {
  charCodes.fill(-1);
  for (const std::string& nothing : {std::string(), std::string("{}~\x01", 4)}) {
    machine.ClearScreen();
    Fill(nothing, "BM150,160", "C3", "S6");
    ASSERT_EQ(Draw(), std::nullopt);
    EXPECT_TRUE(LitPixels(Surface()).empty());
    EXPECT_EQ(PenNow(), (Pen{150, 160, 128, 128}));
    EXPECT_EQ(Surface().CurrentColour(), 3);
    EXPECT_EQ(Surface().Macro().scale, 6);
  }
  EXPECT_EQ(charCodes[1], '{');  // the empty text touched nothing, the second wrote 1 to 4
  EXPECT_EQ(charCodes[5], -1);
  EXPECT_EQ(charCodes[0], -1);
}

TEST_F(StrokeTextTest, EmptySettingsLeaveWhatWasInForce) {
  machine.RunMacro("C5S4BM60,70");
  // The angle keeps its default, since an empty one would stop the call; the other three settings
  // may be empty.
  Fill("L", "", "", "");
  ASSERT_EQ(Draw(), std::nullopt);
  PixelSet expected;
  AddStroke(expected, 60, 70, 60, 50);
  AddStroke(expected, 60, 70, 68, 70);
  EXPECT_EQ(PixelsOfColour(Surface(), 5), expected);
  EXPECT_EQ(PenNow(), (Pen{74, 70, 128, 128}));
}

TEST_F(StrokeTextTest, TheTurnIsTheAngleText) {
  // The advance of 14 to the right becomes 14 upwards, 300 - 14 = 286. In the same way the bar of
  // 8 ends at y 292, and the stem of 20 reaches x 280 instead of y 280.
  Fill("L", "BM300,300", "C9", "S4", " 90");
  ASSERT_EQ(Draw(), std::nullopt);
  // Turned a quarter counter-clockwise: the baseline runs up the screen.
  EXPECT_EQ(PenNow(), (Pen{300, 286, 128, 128}));
  EXPECT_EQ(Surface().At(300, 292), 9);  // the bottom bar, now vertical
  EXPECT_EQ(Surface().At(280, 300), 9);  // the stem, now to the left
}

TEST_F(StrokeTextTest, A255CharacterTextIsDrawnInFull) {
  charCodes[0] = -1;
  // The H falls in slot 255, the last one. The 254 codes before it take no room, so it is drawn at
  // x 100 and the pen ends at 114.
  Fill(std::string(254, '{') + "H");
  ASSERT_EQ(Draw(), std::nullopt);
  EXPECT_EQ(PenNow(), (Pen{114, 100, 128, 128}));
  EXPECT_EQ(Surface().At(108, 80), 9);
  EXPECT_EQ(charCodes[0], -1);
  EXPECT_EQ(charCodes[254], '{');
  EXPECT_EQ(charCodes[255], 'H');
  EXPECT_EQ(text, "");
}

TEST_F(StrokeTextTest, The256thCharacterIsOutOfRangeBeforeAnythingIsDrawn) {
  // The first 255 codes are stored and the next one faults. The angle is set to show that the turn
  // had already run by then.
  Fill(std::string(256, 'H'), "BM100,100", "C9", "S4", " 90");
  EXPECT_EQ(Draw(), "Subscript out of range");
  EXPECT_TRUE(LitPixels(Surface()).empty());
  EXPECT_EQ(PenNow(), (Pen{320, 240, 128, 128}));  // the position never ran
  EXPECT_EQ(Surface().CurrentColour(), 15);
  EXPECT_TRUE(Surface().Macro().turned);  // but the turn did
  EXPECT_EQ(charCodes[255], 'H');
}

TEST_F(StrokeTextTest, EmptyAngleStopsAtTheTurnCommand) {
  charCodes.fill(-1);
  Fill("HI", "BM100,100", "C9", "S4", "");
  EXPECT_EQ(Draw(), "Illegal function call");
  EXPECT_TRUE(LitPixels(Surface()).empty());
  EXPECT_FALSE(Surface().Macro().turned);
  EXPECT_EQ(charCodes[1], -1);  // stopped before the walk
}

TEST_F(StrokeTextTest, ASecondCallWithoutRefillingStopsAtTheTurn) {
  Fill("HI");
  ASSERT_EQ(Draw(), std::nullopt);
  // The first call emptied the angle text, so this one meets the same fault as an empty angle.
  EXPECT_EQ(Draw(), "Illegal function call");
}

// The five glyphs that end off the baseline carry the pen back to it, at every scale the
// lettering uses: the H after them stands on the same baseline as the H before.
TEST_F(StrokeTextTest, GlyphsEndingOffTheBaselineComeBackToIt) {
  for (const std::string scale : {"S2", "S4", "S6"}) {
    for (const char symbol : {'$', '@', '(', ')', '?'}) {
      // Needed for the check below the baseline: strokes left from the previous symbol could light
      // that pixel.
      machine.ClearScreen();
      Fill(std::string("H") + symbol + "H", "BM100,300", "C9", scale);
      ASSERT_EQ(Draw(), std::nullopt);
      EXPECT_EQ(PenNow().y, 300) << scale << " " << symbol;
      // The pen ends 14 units past the left stem of the last H, which is 14 * 2 / 4 = 7, 14 or 21
      // pixels.
      const int lastStem = PenNow().x - (scale == "S2" ? 7 : scale == "S4" ? 14 : 21);
      EXPECT_EQ(Surface().At(lastStem, 300), 9) << scale << " " << symbol;
      EXPECT_EQ(Surface().At(lastStem, 301), 0) << scale << " " << symbol;
    }
  }
  // All five in one line at scale 4: the advances add up and the line stays level.
  Fill("$@()?", "BM100,300");
  ASSERT_EQ(Draw(), std::nullopt);
  EXPECT_EQ(PenNow(), (Pen{100 + 14 + 14 + 14 + 14 + 17, 300, 128, 128}));
}

}  // namespace
}  // namespace karvellon
