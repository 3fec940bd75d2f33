// The flood paint's charge through the draw tool: a paint costs what its runs paint, whatever
// paints came before it on the same picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "draw/draw_run.hpp"

namespace karvellon {
namespace {

constexpr const char* kOutlines = "C1BM100,100R30D30L30U30BM108,108R4D4L4U4";

uint64_t WorkOf(std::vector<std::string> runs, uint64_t limit = kDefaultWorkLimit) {
  DrawRequest request;
  request.runs = std::move(runs);
  request.workLimit = limit;
  const DrawResult result = RunDraw(request);
  EXPECT_EQ(result.end, DrawEnd::kRan) << result.message;
  return result.work;
}

TEST(DrawPaintCharge, APaintInTheBorderColourCostsTheSameAfterOtherPaints) {
  // Painted in 2 and back to 0 within the border 1, the picture is as drawn; the paint in the
  // border's own colour then costs what it costs right after the drawing.
  const uint64_t before = WorkOf({kOutlines, "BM105,125P2,1", "P0,1"});
  const uint64_t after = WorkOf({kOutlines, "BM105,125P2,1", "P0,1", "P1,1"});
  const uint64_t freshBefore = WorkOf({kOutlines, "BM105,125"});
  const uint64_t freshAfter = WorkOf({kOutlines, "BM105,125", "P1,1"});
  EXPECT_EQ(after - before, freshAfter - freshBefore);
  // And so the whole fits the work it needs: 360 units.
  EXPECT_LE(after, 360u);
  WorkOf({kOutlines, "BM105,125P2,1", "P0,1", "P1,1"}, 360);
}

TEST(DrawPaintCharge, TheDrawToolRunsThePaintsWithinTheirWork) {
  const std::string command = std::string(KARVELLON_BIN_DIR) + "/karvellon-draw --max-work 360 '" +
                              kOutlines + "' 'BM105,125P2,1' 'P0,1' 'P1,1' >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace karvellon
