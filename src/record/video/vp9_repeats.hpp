// VP9 frames that show a frame the decoder holds once more: a frame header of a byte naming
// the slot the frame lies in, written here instead of encoding a frame that repeats the one
// before. Which slots hold the latest frame shown the encoder's own frame headers tell.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace karvellon {

class Vp9Repeats {
 public:
  // Follows one of the encoder's packets: a frame, or a superframe of several.
  void Take(std::span<const uint8_t> packet);
  // Whether the latest frame shown lies in a slot, so that Repeat can show it.
  bool Ready() const { return holding_ != 0; }
  // A frame that shows the latest frame once more.
  std::vector<uint8_t> Repeat() const;

 private:
  void TakeFrame(std::span<const uint8_t> frame);
  unsigned holding_ = 0;  // one bit a slot: those that hold the latest frame shown
  int profile_ = 0;
};

}  // namespace karvellon
