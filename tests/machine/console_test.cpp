/*
 * Writes text through TextConsole and reads it back from the pixels of a DrawingSurface, comparing
 * cells with the 8 by 16 font. The console draws on the surface and the surface charges its clock,
 * so the tests can also measure what a write costs and what a host sees when a sync falls in the
 * middle of a text. Rows and columns count from 1, while pixels count from 0. Further tests cover
 * the cursor's limits and line ends, the text stream used outside graphics mode, and the font
 * table itself.
 */
#include "machine/console.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "support/console_reader.hpp"

namespace karvellon {
namespace {

using testing::ReadCell;
using testing::ReadCells;
using testing::ReadRow;

class Console : public ::testing::Test {
 protected:
  // Without graphics mode the text would go to a stream and leave the pixels unchanged.
  void SetUp() override { surface_.EnterGraphicsMode(); }

  // Whether the cell shows `code` exactly: glyph pixels 15, every other pixel 0.
  bool CellShows(int row, int column, uint8_t code) const {
    const auto& glyph = kFont8x16[code];
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        // The highest bit of a font row is the leftmost pixel: x 0 shifts by 7, x 7 by 0.
        const bool ink = (glyph[static_cast<size_t>(y)] >> (7 - x)) & 1;
        // The cell's top left pixel follows from its 1-based place: row 8, column 51 starts at x 8
        // * 50 = 400, y 16 * 7 = 112.
        if (surface_.At(8 * (column - 1) + x, 16 * (row - 1) + y) != (ink ? 15 : 0)) return false;
      }
    }
    return true;
  }

  // Each member refers to the one before it, so the order of declaration matters. The clock has no
  // host here, so no sync happens in these tests.
  VirtualClock clock_;
  DrawingSurface surface_{clock_};
  TextConsole console_{surface_};
};

TEST_F(Console, CounterFigureAtRow8Column51) {
  surface_.FillBox({0, 100}, {639, 140}, 4);  // something under the row to be replaced
  console_.LocateCursor(8, 51);
  // Twelve number signs and the comma make a field 13 wide. The figure 1,000 takes five places at
  // its right end, so columns 51 to 58 are blank and the 1 stands in column 59.
  console_.PrintFormatted("############,", 1000);
  EXPECT_EQ(ReadCells(surface_.Pixels(), 8, 51, 13), "        1,000");
  for (int column = 51; column <= 58; ++column) EXPECT_TRUE(CellShows(8, column, ' ')) << column;
  EXPECT_TRUE(CellShows(8, 59, '1'));
  EXPECT_TRUE(CellShows(8, 60, ','));
  EXPECT_TRUE(CellShows(8, 63, '0'));
  // Exactly x 400 to 503, y 112 to 127 was written: the box shows around it.
  for (int y = 100; y <= 140; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 400 && x <= 503 && y >= 112 && y <= 127;
      const uint8_t pixel = surface_.At(x, y);
      if (inside) {
        // ASSERT stops at the first wrong pixel instead of reporting thousands of them.
        ASSERT_TRUE(pixel == 0 || pixel == 15) << x << "," << y;
      } else {
        ASSERT_EQ(pixel, 4) << x << "," << y;
      }
    }
  }
  // PrintFormatted ends the line, unlike Write.
  EXPECT_EQ(console_.Row(), 9);
  EXPECT_EQ(console_.Column(), 1);
}

TEST_F(Console, CharacterReplacesTheWholeCellOverAFilledBox) {
  surface_.FillBox({0, 0}, {639, 479}, 14);
  console_.LocateCursor(3, 2);
  console_.Write("A\xDB");  // a letter and the full block
  EXPECT_TRUE(CellShows(3, 2, 'A'));
  EXPECT_TRUE(CellShows(3, 3, 0xDB));
  int black = 0;
  for (int y = 32; y < 48; ++y)
    for (int x = 8; x < 16; ++x) black += surface_.At(x, y) == 0;
  // The cell has 8 * 16 = 128 pixels, so more than half of it has to be black.
  EXPECT_GT(black, 64) << "the box must show a black band behind the letter";
  // The two cells cover x 8 to 23 and y 32 to 47; these four pixels lie just outside, one on each
  // side.
  EXPECT_EQ(surface_.At(7, 32), 14);
  EXPECT_EQ(surface_.At(24, 32), 14);
  EXPECT_EQ(surface_.At(8, 31), 14);
  EXPECT_EQ(surface_.At(8, 48), 14);
  EXPECT_EQ(console_.Row(), 3);
  EXPECT_EQ(console_.Column(), 4);
}

TEST_F(Console, ASpaceClearsItsWholeCellToBackgroundAndNothingAround) {
  surface_.FillBox({0, 0}, {639, 479}, 14);
  console_.LocateCursor(5, 10);
  // Read after the box is filled, so that only the write is measured.
  const Nanos before = clock_.Now();
  console_.Write(" ");
  // A blank costs as much as any other character, because all 128 pixels of its cell are written.
  EXPECT_EQ(clock_.Now() - before, kCellWidth * kCellHeight * kCosts.pixel);
  int background = 0;
  for (int y = 64; y < 80; ++y)
    for (int x = 72; x < 80; ++x) background += surface_.At(x, y) == kBackground;
  EXPECT_EQ(background, kCellWidth * kCellHeight);
  // Runs one row past the cell at both ends, so the corners are checked as well.
  for (int y = 63; y <= 80; ++y) {
    EXPECT_EQ(surface_.At(71, y), 14) << y;
    EXPECT_EQ(surface_.At(80, y), 14) << y;
  }
  for (int x = 72; x < 80; ++x) {
    EXPECT_EQ(surface_.At(x, 63), 14) << x;
    EXPECT_EQ(surface_.At(x, 80), 14) << x;
  }
}

// Syncs at every charge, as a window does when time runs past its next frame: the console
// then writes a cell row by row.
class EverySyncHost : public Host {
 public:
  void Attach(std::span<const uint8_t>, KeyboardHandler&) override {}
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  Nanos Sync(Nanos now) override {
    ++syncs;
    // The next point is only 1 away, so the next charge reaches it.
    return now + 1;
  }
  void PlayTone(const Tone&) override {}
  void Silence(Nanos) override {}
  int syncs = 0;
};

TEST(ConsoleCells, EveryCodeShowsItsGlyphAndCostsItsCellAtOnceOrRowByRow) {
  // Each code twice (the second time from the cell the first made), over a box of another
  // colour, with no sync point near and with one at every charge.
  for (const bool syncing : {false, true}) {
    SCOPED_TRACE(syncing ? "syncing at every charge" : "no sync point near");
    EverySyncHost host;
    // With a null host the clock runs without syncs, and the write can take its faster path.
    VirtualClock clock(syncing ? &host : nullptr);
    DrawingSurface surface(clock);
    TextConsole console(surface);
    surface.EnterGraphicsMode();
    for (int round = 0; round < 2; ++round) {
      for (int code = 0; code < 256; ++code) {
        surface.FillBox({0, 0}, {639, 479}, 6);
        // Spreads the codes over the screen: code 65 goes to row 6, column 66, and code 239 to row
        // 30, column 80. In that last cell the character has to stay visible after the write, so
        // filling it must not move the picture.
        const int row = 1 + code % kConsoleRows;
        const int column = 1 + code % kConsoleColumns;
        console.LocateCursor(row, column);
        const int syncsBefore = host.syncs;
        const Nanos before = clock.Now();
        console.Write(std::string(1, static_cast<char>(code)));
        ASSERT_EQ(clock.Now() - before, kCellWidth * kCellHeight * kCosts.pixel) << code;
        if (syncing) {
          // One sync for each pixel row means that the cost is charged row by row, 16 times for a
          // cell.
          ASSERT_EQ(host.syncs - syncsBefore, kCellHeight) << code;
        }
        const int left = kCellWidth * (column - 1);
        const int top = kCellHeight * (row - 1);
        // Includes a border one pixel wide, which has to keep the box's colour. For cells at the
        // screen's edge the part of it that falls outside is skipped.
        for (int y = top - 1; y <= top + kCellHeight; ++y) {
          for (int x = left - 1; x <= left + kCellWidth; ++x) {
            if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) continue;
            const bool inCell =
                x >= left && x < left + kCellWidth && y >= top && y < top + kCellHeight;
            // inCell has to be tested first: on the border y - top can be -1, which as a size_t
            // would index far outside the glyph.
            const bool ink =
                inCell && ((kFont8x16[static_cast<size_t>(code)][static_cast<size_t>(y - top)] >>
                            (7 - (x - left))) &
                           1) != 0;
            ASSERT_EQ(surface.At(x, y), inCell ? (ink ? 15 : 0) : 6)
                << "code " << code << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// Syncs every `interval` of virtual time and keeps what each sync saw: its time and the picture.
class IntervalHost : public Host {
 public:
  explicit IntervalHost(Nanos interval) : interval_(interval) {}
  void Attach(std::span<const uint8_t>, KeyboardHandler&) override {}
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  Nanos Sync(Nanos now) override {
    // Null until the test sets it, so syncs during the preparation are answered but not recorded.
    if (surface != nullptr) {
      const auto pixels = surface->Pixels();
      // Copies the picture, because the surface goes on changing after the sync.
      seen.emplace_back(now, std::vector<uint8_t>(pixels.begin(), pixels.end()));
    }
    return now + interval_;
  }
  void PlayTone(const Tone&) override {}
  void Silence(Nanos) override {}
  const DrawingSurface* surface = nullptr;
  std::vector<std::pair<Nanos, std::vector<uint8_t>>> seen;

 private:
  Nanos interval_;
};

TEST(ConsoleCells, ATextShowsAtEverySyncWhatItsCharactersWrittenOneByOneShow) {
  // The cost of one character, 128 pixels, used to place sync points relative to the cells.
  constexpr Nanos kCell = kCellWidth * kCellHeight * kCosts.pixel;
  const std::string text = "COMPUTERS SOLD 1,234";
  // Sync points between cells, inside cells, at every cell row, and none near; the text from
  // the row's start and running past column 80 onto the next row.
  for (const Nanos interval : {3 * kCell + 7, kCell / 2 + 3, kCosts.pixel * 8, Nanos{1} << 50}) {
    // The text has 20 characters. From column 70, eleven of them fill the row up to column 80 and
    // nine go on in row 6.
    for (const int column : {1, 70}) {
      SCOPED_TRACE("interval " + std::to_string(interval) + ", column " + std::to_string(column));
      // Indexed by the bool `whole`: slot 1 holds the run with a single Write, slot 0 the run with
      // one Write per character.
      std::vector<std::pair<Nanos, std::vector<uint8_t>>> seen[2];
      std::vector<uint8_t> last[2];
      for (const bool whole : {true, false}) {
        IntervalHost host(interval);
        VirtualClock clock(&host);
        DrawingSurface surface(clock);
        TextConsole console(surface);
        surface.EnterGraphicsMode();
        surface.FillBox({0, 0}, {639, 479}, 6);
        // Set only now because the surface needs the clock and the clock needs the host. Both runs
        // do the same work up to here, so they start the text at the same time and with the same
        // next sync point.
        host.surface = &surface;
        console.LocateCursor(5, column);
        if (whole) {
          console.Write(text);
        } else {
          for (const char c : text) console.Write(std::string(1, c));
        }
        seen[whole] = std::move(host.seen);
        last[whole].assign(surface.Pixels().begin(), surface.Pixels().end());
      }
      // The loop indexes both lists by the same number, so unequal lengths have to stop the test
      // first.
      ASSERT_EQ(seen[true].size(), seen[false].size());
      for (size_t i = 0; i < seen[true].size(); ++i) {
        EXPECT_EQ(seen[true][i].first, seen[false][i].first) << "sync " << i;
        EXPECT_TRUE(seen[true][i].second == seen[false][i].second) << "sync " << i;
      }
      EXPECT_TRUE(last[true] == last[false]);
    }
  }
}

TEST_F(Console, WritingCostsVirtualTime) {
  const Nanos before = clock_.Now();
  console_.Write("AB");
  EXPECT_EQ(clock_.Now() - before, 2 * kCellWidth * kCellHeight * kCosts.pixel);
}

TEST_F(Console, LocateCursorLimits) {
  // Each of the four limits is broken by itself, one step outside rows 1 to 30 or columns 1 to 80,
  // and then both at once.
  for (const auto& [row, column] : {std::pair{0, 1}, {31, 1}, {1, 0}, {1, 81}, {-1, -1}}) {
    try {
      console_.LocateCursor(row, column);
      // Reached only if LocateCursor accepted the position without a fault.
      ADD_FAILURE() << row << "," << column << " accepted";
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.message, kIllegalFunctionCall);
    }
  }
  for (const auto& [row, column] : {std::pair{1, 1}, {30, 80}, {30, 1}, {1, 80}}) {
    console_.LocateCursor(row, column);
    EXPECT_EQ(console_.Row(), row);
    EXPECT_EQ(console_.Column(), column);
  }
}

TEST_F(Console, PrintLineEndsTheLineAndAFullRowEndsItOnce) {
  console_.LocateCursor(6, 51);
  console_.PrintLine("COMPUTERS SOLD");
  EXPECT_EQ(ReadCells(surface_.Pixels(), 6, 51, 14), "COMPUTERS SOLD");
  EXPECT_EQ(console_.Row(), 7);
  EXPECT_EQ(console_.Column(), 1);

  console_.LocateCursor(10, 1);
  // After 80 characters the cursor does not drop to the next row by itself; the move waits for
  // another character or a line end. So the line end leads to row 11, not to row 12.
  console_.PrintLine(std::string(80, 'x'));
  EXPECT_EQ(console_.Row(), 11);
  EXPECT_EQ(console_.Column(), 1);
  console_.LocateCursor(12, 79);
  console_.Write("abc");  // the third character goes on at the start of the next row
  EXPECT_EQ(ReadCells(surface_.Pixels(), 12, 79, 2), "ab");
  EXPECT_EQ(ReadCell(surface_.Pixels(), 13, 1), 'c');
  EXPECT_EQ(console_.Row(), 13);
  EXPECT_EQ(console_.Column(), 2);
}

TEST_F(Console, LineEndOnTheLastRowStaysThere) {
  console_.LocateCursor(30, 5);
  // There is no row 31 to go to, so only the column goes back to 1. The text is still read from
  // row 30 afterwards, which shows that the line end did not scroll it away.
  console_.PrintLine("end");
  EXPECT_EQ(console_.Row(), 30);
  EXPECT_EQ(console_.Column(), 1);
  EXPECT_EQ(ReadRow(surface_.Pixels(), 30), "    end");
}

TEST_F(Console, HomeGoesBackToTheFirstCell) {
  console_.LocateCursor(20, 20);
  console_.Home();
  EXPECT_EQ(console_.Row(), 1);
  EXPECT_EQ(console_.Column(), 1);
}

TEST(ConsoleInCharacterMode, TextGoesToTheTextStreamAndNoPixelChanges) {
  VirtualClock clock;
  DrawingSurface surface(clock);
  TextConsole console(surface);
  std::ostringstream text;
  // The surface never enters graphics mode here, so Write, NewLine and PrintLine all go to this
  // stream. Write adds no line end of its own, which is why NewLine follows it.
  console.SetTextModeStream(text);
  console.Write("Overflow");
  console.NewLine();
  console.PrintLine("Hit any key");
  EXPECT_EQ(text.str(), "Overflow\nHit any key\n");
  for (const uint8_t pixel : surface.Pixels()) ASSERT_EQ(pixel, 0);
}

TEST(Font8x16, LooksLikeAPcTextSet) {
  const std::array<uint8_t, 16> empty{};
  EXPECT_EQ(kFont8x16[0], empty);
  EXPECT_EQ(kFont8x16[' '], empty);
  EXPECT_EQ(kFont8x16[0xFF], empty);
  std::array<uint8_t, 16> full;
  full.fill(0xFF);
  EXPECT_EQ(kFont8x16[0xDB], full);  // the full block
  // Every other code draws something, the two the font lacks included, and no two of the
  // printable characters and symbols below them look alike.
  for (int code = 1; code < 255; ++code) {
    if (code == ' ') continue;
    EXPECT_NE(kFont8x16[static_cast<size_t>(code)], empty) << code;
  }
  // Compares each pair once, with b above a. The space is left out here; its glyph was checked
  // above.
  for (int a = 1; a < 127; ++a) {
    for (int b = a + 1; b < 127; ++b) {
      if (a == ' ' || b == ' ') continue;
      EXPECT_NE(kFont8x16[static_cast<size_t>(a)], kFont8x16[static_cast<size_t>(b)])
          << a << " " << b;
    }
  }
  // Letters sit on a common baseline: the bottom rows of 'A' and 'H' match, 'g' descends.
  EXPECT_EQ(kFont8x16['A'][11], kFont8x16['H'][11]);
  EXPECT_EQ(kFont8x16['A'][12], 0);
  EXPECT_NE(kFont8x16['g'][13], 0);
}

}  // namespace
}  // namespace karvellon
