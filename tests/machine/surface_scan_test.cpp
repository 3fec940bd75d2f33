/*
 * Compares the vector row scanners and fills with the scalar ones on generated rows, and checks
 * how an instruction level is chosen by name. One template runs a scanner type beside ScalarScan
 * on the same bytes, so the scalar code defines the right answer. Levels that the processor cannot
 * run are skipped or expected to be refused, so the tests hold on differing machines. The last
 * test starts a real program to see that refusal as an exit status.
 */
#include "machine/surface_scan.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/simd_level.hpp"

namespace karvellon {
namespace {

// Rows of border (1), paint (2) and other colours, with the spare bytes after them that the
// picture keeps: each scanner at each level against the scalar one, over every start and
// length near the block sizes and at random beyond them.
template <typename Scan>
void ExpectSameAsScalar() {
  uint32_t random = 77;
  auto next = [&](uint32_t n) {
    random = random * 1664525u + 1013904223u;
    // Taking the high bits avoids the short cycles in the low bits of a power-of-two generator; n
    // must not be 0.
    return (random >> 8) % n;
  };
  for (int picture = 0; picture < 60; ++picture) {
    // Sparse borders first (long runs), dense ones later; some rows all paint or all border.
    const uint32_t borderOneIn = picture < 20 ? 200 : picture < 40 ? 9 : 2;
    std::vector<uint8_t> row(640 + kScanSlack);
    for (size_t i = 0; i < 640; ++i) {
      const uint32_t r = next(borderOneIn);
      // Pictures 0, 7, 14 and so on hold nothing but border and paint, so open runs there have
      // nothing to change for paint 2.
      row[i] = r == 0 ? 1 : picture % 7 == 0 ? 2 : static_cast<uint8_t>(next(3) == 0 ? 2 : 0);
    }
    if (picture % 11 == 5) std::fill(row.begin(), row.begin() + 640, uint8_t{1});
    for (int trial = 0; trial < 200; ++trial) {
      const size_t start = next(640);
      const size_t room = 640 - start;
      // Keeps n within 1 to room: with start 630, room is 10, and trial 25 gives 1 + 25 % 10 = 6.
      const size_t n = 1 + (trial < 100 ? trial % 70 : next(static_cast<uint32_t>(room))) % room;
      SCOPED_TRACE(::testing::Message()
                   << "picture " << picture << " start " << start << " n " << n);
      const uint8_t* p = row.data() + start;
      for (const uint8_t paint : {uint8_t{2}, uint8_t{1}}) {
        const OpenRun run = Scan::OpenRunFrom(p, n, paint, 1);
        const OpenRun want = ScalarScan::OpenRunFrom(p, n, paint, 1);
        EXPECT_EQ(run.length, want.length);
        EXPECT_EQ(run.changed, want.changed);
        // Leftwards from the run's last pixel, over as many pixels as lie before it.
        const uint8_t* end = p + n - 1;
        // start + n counts the pixels from the row's first to end: with start 5 and n 3, end is
        // index 7 and 8 pixels may be read.
        const OpenRun back = Scan::OpenRunBackFrom(end, start + n, paint, 1);
        const OpenRun wantBack = ScalarScan::OpenRunBackFrom(end, start + n, paint, 1);
        EXPECT_EQ(back.length, wantBack.length);
        EXPECT_EQ(back.changed, wantBack.changed);
        const SpanLook look = Scan::Look(p, n, paint, 1);
        const SpanLook wantLook = ScalarScan::Look(p, n, paint, 1);
        EXPECT_EQ(look.anyBorder(), wantLook.anyBorder());
        EXPECT_EQ(look.allBorder(), wantLook.allBorder());
        EXPECT_EQ(look.changed(), wantLook.changed());
      }
      EXPECT_EQ(Scan::BorderFrom(p, n, 1), ScalarScan::BorderFrom(p, n, 1));
      // Whole rows are compared, spare bytes included, so a fill that writes outside its n bytes
      // fails too.
      std::vector<uint8_t> filled = row, wantFilled = row;
      Scan::Fill(filled.data() + start, n, 9);
      ScalarScan::Fill(wantFilled.data() + start, n, 9);
      ASSERT_EQ(filled, wantFilled);
    }
  }
}

TEST(LeafScanners, EveryLevelFindsWhatTheScalarOneFinds) {
#if defined(KARVELLON_X86_LEVELS)
  ExpectSameAsScalar<Sse2Scan>();
  // The SSE2 half has run by now, though the test is then reported as skipped.
  if (!CanRun(SimdLevel::kAvx2)) GTEST_SKIP() << "this processor has no avx2";
  ExpectSameAsScalar<Avx2Scan>();
#else
  GTEST_SKIP() << "this build has the scalar level only";
#endif
}

TEST(LeafScanners, TheLongFillAtEachLevelWritesExactlyItsBytes) {
  for (const SimdLevel level : {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2}) {
    if (!CanRun(level)) continue;
    SCOPED_TRACE(std::string(SimdLevelName(level)));
    for (const size_t n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 127u, 128u, 129u, 640u, 6400u}) {
      // 32 guard bytes of 3 on both sides show a write before the start or past the end.
      std::vector<uint8_t> bytes(n + 64, 3);
      FillWide(level, bytes.data() + 32, n, 7);
      for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], i >= 32 && i < 32 + n ? 7 : 3) << "n " << n << " byte " << i;
    }
  }
}

TEST(SimdLevelChoice, NamesALevelOrRefusesInOneLine) {
  EXPECT_EQ(ChooseSimdLevel(nullptr).level, BestSimdLevel());
  EXPECT_EQ(ChooseSimdLevel("").level, BestSimdLevel());
  const SimdChoice scalar = ChooseSimdLevel("scalar");
  EXPECT_EQ(scalar.level, SimdLevel::kScalar);
  EXPECT_EQ(scalar.error, "");
  const SimdChoice unknown = ChooseSimdLevel("avx512");
  EXPECT_EQ(unknown.error, "KARVELLON_SIMD=avx512: not a level (scalar, sse2 or avx2)");
  for (const SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2}) {
    const SimdChoice choice = ChooseSimdLevel(std::string(SimdLevelName(level)).c_str());
    if (CanRun(level)) {
      EXPECT_EQ(choice.level, level);
      EXPECT_EQ(choice.error, "");
    } else {
      EXPECT_NE(choice.error.find("cannot run it"), std::string::npos);
    }
  }
  EXPECT_EQ(ParseSimdLevel("AVX2"), std::nullopt);
}

TEST(SimdLevelChoice, AProgramRefusesALevelItCannotRunBeforeItDoesAnything) {
  const std::string command = std::string("KARVELLON_SIMD=sse4 ") + KARVELLON_BIN_DIR +
                              "/karvellon-draw R1 >/dev/null 2>&1";
  // system returns a wait status, not the exit code; a missing program would give the shell's 127,
  // which cannot pass for the expected 2.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace karvellon
