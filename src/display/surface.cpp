#include "display/surface.hpp"

#include "display/fault.hpp"

namespace karvellon {

// Interim: only the mode switch; the primitives arrive with the surface work.
DrawingSurface::DrawingSurface(VirtualClock& clock)
    : clock_(clock), pixels_(kScreenPixels, kBackground) {}

uint8_t ReduceColour(int value) {
  const int low = value & 0xFF;
  return static_cast<uint8_t>(low > 15 ? 15 : low);
}

void DrawingSurface::EnterGraphicsMode() {
  graphics_ = true;
  std::fill(pixels_.begin(), pixels_.end(), kBackground);
  colour_ = kForeground;
  pen_ = Pen{};
  lineStyle_ = 0xFFFF;
  macro_ = MacroState{};
}

void DrawingSurface::LeaveGraphicsMode() { graphics_ = false; }

}  // namespace karvellon
