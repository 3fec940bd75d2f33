// The 640 x 480 picture on the page's canvas: the parts that changed since the last call are
// turned into colours of the default palette and handed to the page; nothing when none did.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/host.hpp"

namespace karvellon {

class CanvasView {
 public:
  CanvasView();

  // Shows `pixels` (palette indices). `all` sends every row, changed or not. Returns whether
  // anything was sent.
  bool Show(std::span<const uint8_t> pixels, bool all = false);

  // Whether `pixels` differ from the picture last sent (true before the first).
  bool Differs(std::span<const uint8_t> pixels) const;

 private:
  std::vector<uint8_t> shown_;  // the picture as last sent
  std::vector<uint32_t> rgba_;  // the same as canvas colours, red in the lowest byte
  bool sentOnce_ = false;
};

}  // namespace karvellon
