#include <string_view>

#include "title/stages.hpp"

namespace karvellon {
namespace {

// The word in block capitals, one 20 x 50 cell a letter, 5 apart, from (200, 260). Each letter
// starts at the bottom left of its cell and ends at the bottom left of the next one.
constexpr std::string_view kTitleArt =
    "C12BM200,260"
    "NU50BU25NM+20,-25M+20,+25BR5"          // K: stem, arms from its middle to both corners
    "M+10,-50M+10,+50BM-4,-20L12BM+21,+20"  // A: two diagonals and the bar between them
    "U50R20D22L20BR8M+12,+28BR5"            // R: stem, bowl, leg from the bowl
    "BU50M+10,+50M+10,-50BD50BR5"           // V
    "NR20U25NR16U25R20BD50BR5"              // E: middle bar a little shorter
    "NU50R20BR5"                            // L
    "NU50R20BR5"                            // L
    "U50R20D50L20BR25"                      // O: the whole cell
    "U50M+20,+50U50"                        // N
    "BR10";                                 // to the top left of the mark's circle

}  // namespace

void DrawTitleFrame(Machine& machine, SharedState& state) {
  DrawingSurface& surface = machine.Surface();
  machine.StepPoll();
  surface.DrawBox({19, 19}, {619, 459}, 1);
  machine.StepPoll();
  surface.DrawBox({22, 22}, {617, 457}, 1);
  machine.StepPoll();
  surface.DrawBox({99, 79}, {539, 399}, 1);

  machine.StepPoll();
  state.TitleArt = kTitleArt;
  machine.StepPoll();
  machine.RunByReference(state.TitleArt);

  machine.StepPoll();
  const Point centre = RealPoint(surface.QueryPen(0), surface.QueryPen(1) + 6);
  surface.DrawCircle(centre, 6, 14);

  machine.StepPoll();
  state.TitleEndX = surface.QueryPen(0);
  machine.StepPoll();
  state.TitleEndY = surface.QueryPen(1);

  machine.StepPoll();
  state.RegisteredMark = kRegisteredMark;
  machine.StepPoll();
  machine.RunByReference(state.RegisteredMark);
}

}  // namespace karvellon
