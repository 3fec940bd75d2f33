// The LZW code of a GIF frame's pixels, indices of up to 16 colours, in the sub-blocks the file
// holds them in. A pixel may stand for a choice of two indices (an unchanged one: its own colour
// or the transparent index), and is written as whichever lengthens the string being matched,
// which is how a frame's unchanged pixels cost least.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace karvellon {

// What each pixel byte may be written as: `first`, or `second` where the table can
// extend the string being matched with that and not with the first; the first also starts a
// string. The two are the same for a pixel that can be one index only.
struct GifChoices {
  std::array<uint8_t, 256> first{};
  std::array<uint8_t, 256> second{};
};

class GifLzw {
 public:
  GifLzw();

  // The smallest code size a GIF allows for indices up to `largest`: 2 to 4 bits.
  static int CodeSize(int largest);

  // The code of `pixels` (bytes, each standing for the indices `choices` gives it) with
  // codes starting at `codeSize` + 1 bits, as sub-blocks: a length byte of 1 to 255 and that
  // many bytes, each; without the end's zero length. `limit`: a code that would take that many
  // bytes or more is of no use to the caller, who has a shorter one: the encoder stops once it
  // has written that many, and returns false with `blocks` unfinished; else it returns true.
  bool Encode(std::span<const uint8_t> pixels, int codeSize, const GifChoices& choices,
              std::vector<uint8_t>& blocks, size_t limit = SIZE_MAX);

  // Encode of the same pixels in two ways, with no limit, each by its own encoder, side by side:
  // in the time of about one. `one` and `two` must be different encoders.
  static void EncodeTogether(std::span<const uint8_t> pixels, int codeSize, GifLzw& one,
                             const GifChoices& oneChoices, std::vector<uint8_t>& oneBlocks,
                             GifLzw& two, const GifChoices& twoChoices,
                             std::vector<uint8_t>& twoBlocks);

 private:
  // The table: the code of a string followed by an index, times 16 (the start of that code's
  // own row), 0 for none (no string made has a code that low). Only its first rowsInUse_ rows (one
  // a code) may hold any.
  std::vector<uint16_t> table_;
  int rowsInUse_ = 0;
};

}  // namespace karvellon
