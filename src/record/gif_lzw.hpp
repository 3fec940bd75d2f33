// The LZW code of a GIF frame's pixels, indices of up to 16 colours, in the sub-blocks the file
// holds them in. A pixel may be marked free: it is either its own colour or
// the transparent index, whichever lengthens the string being matched, which is how a frame's
// unchanged pixels cost least.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace karvellon {

// A pixel's index with this bit set is free to be that index or the transparent one.
inline constexpr uint8_t kFreePixel = 0x10;

class GifLzw {
 public:
  GifLzw();

  // The smallest code size a GIF allows for indices up to `largest`: 2 to 4 bits.
  static int CodeSize(int largest);

  // The code of `pixels` (indices 0 to 15, each maybe with kFreePixel; `transparent` is used
  // for free pixels, or -1 when they must keep their colour) with codes starting at
  // `codeSize` + 1 bits, as sub-blocks: a length byte of 1 to 255 and that many bytes, each;
  // without the end's zero length. `preferOwn`: a free pixel is its own colour where the
  // table could extend the string either way, or start a new one with; else the transparent
  // index. `limit`: a code that would take that many bytes or more is of no use to the
  // caller, who has a shorter one: the encoder stops once it has written that many, and
  // returns false with `blocks` unfinished; else it returns true.
  bool Encode(std::span<const uint8_t> pixels, int codeSize, int transparent, bool preferOwn,
              std::vector<uint8_t>& blocks, size_t limit = SIZE_MAX);

 private:
  // The table: the code of a string followed by an index, valid while its stamp is the
  // table's current one, so that starting afresh costs nothing.
  std::vector<uint32_t> table_;
  uint16_t current_ = 0;
};

}  // namespace karvellon
