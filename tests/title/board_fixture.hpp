// A machine over the test host with the shared state, brought up stage by stage as the main
// sequence does, and a host that can act at the program's moments.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "machine/console.hpp"
#include "machine/machine.hpp"
#include "support/test_host.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace karvellon::testing {

using Picture = std::vector<uint8_t>;

class MomentHost : public TestHost {
 public:
  void Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) override {
    TestHost::Attach(pixels, keys);
    screen = pixels;
  }
  void OnMarker(Nanos t, int step) override {
    TestHost::OnMarker(t, step);
    if (atMarker) atMarker(step);
  }
  void OnStep(Nanos t, int step, int station, int32_t counter) override {
    TestHost::OnStep(t, step, station, counter);
    stations.push_back(station);
    counters.push_back(counter);
    if (atStep) atStep(step);
  }
  void OnClosingPauseEnd(Nanos) override {
    ++closingPauseEnds;
    if (atClosingPauseEnd) atClosingPauseEnd();
  }

  Picture Snapshot() const { return Picture(screen.begin(), screen.end()); }

  std::function<void(int)> atMarker;
  std::function<void(int)> atStep;
  std::function<void()> atClosingPauseEnd;
  std::vector<int> stations;
  std::vector<int32_t> counters;
  int closingPauseEnds = 0;
  std::span<const uint8_t> screen;
};

struct Board {
  MomentHost host;
  Machine machine{host};
  SharedState state;

  // Stages 1 to 4: the font, the two stored strings, the mode switch.
  void Start() {
    InstallGlyphs(machine, state.GlyphTable);
    state.MarkerIcon = kMarkerIcon;
    state.NormalScale = kNormalScale;
    machine.EnterGraphicsMode();
  }
  void ThroughRing() {
    Start();
    DrawTitleFrame(machine, state);
    BuildStationRing(machine, state);
  }
  void ThroughCaptions() {
    ThroughRing();
    DrawCaptions(machine, state);
  }

  uint8_t At(int x, int y) const { return host.screen[static_cast<size_t>(y) * kScreenWidth + x]; }
};

inline uint8_t PixelOf(const Picture& picture, int x, int y) {
  return picture[static_cast<size_t>(y) * kScreenWidth + x];
}

// Whether console cell (row, column) shows `code` in white on black, drawn whole.
inline bool CellShows(std::span<const uint8_t> pixels, int row, int column, char code) {
  const auto& glyph = kFont8x16[static_cast<uint8_t>(code)];
  const int left = (column - 1) * 8;
  const int top = (row - 1) * 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool set = (glyph[y] >> (7 - x)) & 1;
      if (pixels[static_cast<size_t>(top + y) * kScreenWidth + left + x] != (set ? 15 : 0))
        return false;
    }
  return true;
}

// The text that row `row` shows from `column` on, as far as `text` goes, or where it differs.
inline std::string ConsoleText(std::span<const uint8_t> pixels, int row, int column,
                               size_t length) {
  std::string shown;
  for (size_t i = 0; i < length; ++i) {
    char found = '?';
    for (int code = 32; code < 127; ++code)
      if (CellShows(pixels, row, column + static_cast<int>(i), static_cast<char>(code))) {
        found = static_cast<char>(code);
        break;
      }
    shown += found;
  }
  return shown;
}

}  // namespace karvellon::testing
