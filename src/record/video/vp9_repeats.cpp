/*
 * Reads just enough of each VP9 frame header to know which of the decoder's eight slots hold the
 * picture last shown, and builds the short frame that shows it again. Take splits a superframe and
 * hands its frames in order to TakeFrame, which updates the slot mask; Repeat names one slot from
 * that mask. Packets must come in coding order, since a hidden frame alters the mask left by the
 * frames before it.
 */
#include "record/video/vp9_repeats.hpp"

#include <bit>

namespace karvellon {

namespace {

constexpr unsigned kAllSlots = 0xff;
constexpr uint32_t kSyncCode = 0x498342;
constexpr int kRgbColourSpace = 7;

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Overrun() const { return overrun_; }
  // Takes bits from the highest of each byte down. Past the end it goes on with zeros and sets the
  // overrun flag, so TakeFrame can check once after parsing.
  unsigned Bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      unsigned bit = 0;
      if (position_ < bytes_.size() * 8) {
        bit = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
      } else {
        overrun_ = true;
      }
      ++position_;
      value = value << 1 | bit;
    }
    return value;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool overrun_ = false;
};

}  // namespace

void Vp9Repeats::Take(std::span<const uint8_t> packet) {
  if (packet.empty()) return;
  // A superframe ends in an index of its frames' sizes, marked by the same byte at both ends.
  const uint8_t marker = packet.back();
  // With 0xc9 the low three bits give 2 frames and the next two give 2 bytes a size, so the index
  // takes 2 + 2 * 2 = 6 bytes.
  if ((marker & 0xe0) == 0xc0) {
    const size_t frames = (marker & 7) + 1;
    const size_t sizeBytes = ((marker >> 3) & 3) + 1;
    const size_t indexSize = 2 + sizeBytes * frames;
    if (packet.size() >= indexSize && packet[packet.size() - indexSize] == marker) {
      const uint8_t* size = packet.data() + packet.size() - indexSize + 1;
      size_t at = 0;
      for (size_t f = 0; f < frames; ++f) {
        size_t length = 0;
        for (size_t b = 0; b < sizeBytes; ++b) length |= size_t{*size++} << (8 * b);
        if (at + length > packet.size() - indexSize) {
          holding_ = 0;
          return;
        }
        TakeFrame(packet.subspan(at, length));
        at += length;
      }
      return;
    }
  }
  TakeFrame(packet);
}

void Vp9Repeats::TakeFrame(std::span<const uint8_t> frame) {
  BitReader in(frame);
  const unsigned frameMarker = in.Bits(2);
  const unsigned low = in.Bits(1);
  profile_ = static_cast<int>(in.Bits(1) << 1 | low);
  if (profile_ == 3) in.Bits(1);
  if (frameMarker != 2) {
    holding_ = 0;
    return;
  }
  if (in.Bits(1) == 1) {  // shows a frame a slot holds
    holding_ = 1u << in.Bits(3);
    return;
  }
  const bool key = in.Bits(1) == 0;
  const bool shown = in.Bits(1) == 1;
  const bool errorResilient = in.Bits(1) == 1;
  unsigned refreshed = kAllSlots;
  if (!key) {
    const bool intraOnly = shown ? false : in.Bits(1) == 1;
    if (!errorResilient) in.Bits(2);  // resetting the probabilities
    if (intraOnly) {
      if (in.Bits(24) != kSyncCode) {
        holding_ = 0;
        return;
      }
      if (profile_ > 0) {
        if (profile_ >= 2) in.Bits(1);  // bit depth
        const bool rgb = in.Bits(3) == kRgbColourSpace;
        if (!rgb) in.Bits(1);  // range
        if (profile_ == 1 || profile_ == 3) in.Bits(rgb ? 1 : 3);
      }
    }
    refreshed = in.Bits(8);
  }
  if (in.Overrun()) {
    holding_ = 0;
  } else if (shown) {
    // A shown frame that refreshes no slot leaves the mask 0, and Ready is then false.
    holding_ = refreshed;
  } else {
    holding_ &= ~refreshed;  // a hidden frame takes the place of what those slots held
  }
}

std::vector<uint8_t> Vp9Repeats::Repeat() const {
  // Frame marker, profile, show_existing_frame, the slot; zeros to the byte's end.
  unsigned bits =
      2u << 2 | static_cast<unsigned>(profile_ & 1) << 1 | static_cast<unsigned>(profile_ >> 1);
  int count = 4;
  if (profile_ == 3) {
    bits <<= 1;
    ++count;
  }
  // Needs Ready(): for an empty mask countr_zero gives 32, too large for the three slot bits. With
  // profile 0 and mask 0b100, 1000 becomes 1000 1010, the byte 0x8a; profile 3 takes nine bits and
  // so two bytes.
  bits = (bits << 4) | 8u | static_cast<unsigned>(std::countr_zero(holding_));
  count += 4;
  std::vector<uint8_t> out;
  const int padded = (count + 7) / 8 * 8;
  bits <<= padded - count;
  for (int shift = padded - 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(bits >> shift));
  return out;
}

}  // namespace karvellon
