// H.264 pictures that show the picture before once more: P pictures whose blocks are all
// skipped, coded here in a moment instead of by the encoder. They are reference pictures, so
// the encoder's own pictures after them are numbered on. That fits an encoder stream of whole
// frames that keeps one reference picture and orders its pictures by their numbers alone (no B
// pictures); For tells whether the stream is one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace karvellon {

class H264Repeats {
 public:
  // From the encoder's parameter sets (Annex B byte stream, as the codec's extradata holds
  // them); nothing when the stream is not one the repeats fit.
  static std::optional<H264Repeats> For(std::span<const uint8_t> headers);

  // The repeats' own picture parameter set (Annex B), to be stored beside the encoder's.
  std::vector<uint8_t> ParameterSet() const;
  // One of the encoder's pictures (Annex B), its slices renumbered to follow what came before.
  std::vector<uint8_t> Renumber(std::span<const uint8_t> picture);
  // A picture (Annex B) that shows the one before once more.
  std::vector<uint8_t> Repeat();

 private:
  H264Repeats() = default;
  int frameNumBits_ = 0;
  int spsId_ = 0;
  int ppsId_ = 0;  // the repeats' picture parameter set
  int macroblocks_ = 0;
  int lastReferenceNumber_ = 0;  // frame_num of the latest reference picture
};

}  // namespace karvellon
