#include "record/video/h264_repeats.hpp"

#include <algorithm>
#include <iterator>

namespace karvellon {

namespace {

constexpr int kSliceNal = 1;
constexpr int kIdrNal = 5;
constexpr int kSpsNal = 7;
constexpr int kPpsNal = 8;
constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr size_t kNone = static_cast<size_t>(-1);

// The NAL units of an Annex B byte stream, each without its start code.
std::vector<std::span<const uint8_t>> NalUnits(std::span<const uint8_t> stream) {
  std::vector<std::span<const uint8_t>> units;
  size_t begin = kNone;
  const auto close = [&](size_t end) {
    if (begin == kNone) return;
    // Zero bytes before a start code belong to it, not to the unit.
    while (end > begin && stream[end - 1] == 0) --end;
    if (end > begin) units.push_back(stream.subspan(begin, end - begin));
  };
  for (size_t i = 0; i + 2 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      close(i);
      begin = i + 3;
      i += 2;
    }
  }
  close(stream.size());
  return units;
}

// The payload without its emulation prevention bytes (00 00 03 stands for 00 00).
std::vector<uint8_t> Unescape(std::span<const uint8_t> escaped) {
  std::vector<uint8_t> raw;
  raw.reserve(escaped.size());
  int zeros = 0;
  for (const uint8_t byte : escaped) {
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    raw.push_back(byte);
  }
  return raw;
}

// A start code and a unit as it stands.
void Append(std::vector<uint8_t>& out, std::span<const uint8_t> unit) {
  out.insert(out.end(), std::begin(kStartCode), std::end(kStartCode));
  out.insert(out.end(), unit.begin(), unit.end());
}

// A start code and the unit, with emulation prevention bytes put in.
void AppendEscaped(std::vector<uint8_t>& out, std::span<const uint8_t> raw) {
  out.insert(out.end(), std::begin(kStartCode), std::end(kStartCode));
  int zeros = 0;
  for (const uint8_t byte : raw) {
    if (zeros >= 2 && byte <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    out.push_back(byte);
  }
}

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Position() const { return position_; }
  bool Overrun() const { return overrun_; }
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | Bit();
    return value;
  }
  // Exp-Golomb, unsigned.
  uint32_t Ue() {
    int zeros = 0;
    while (Bit() == 0 && !overrun_ && zeros < 32) ++zeros;
    return (uint32_t{1} << zeros) - 1 + Bits(zeros);
  }

 private:
  uint32_t Bit() {
    if (position_ >= bytes_.size() * 8) {
      overrun_ = true;
      return 0;
    }
    const uint32_t bit = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
    ++position_;
    return bit;
  }
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool overrun_ = false;
};

class BitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit(value >> i & 1);
  }
  void Ue(uint32_t value) {
    const uint32_t coded = value + 1;
    int length = 0;
    while ((coded >> length) > 1) ++length;
    Bits(0, length);
    Bits(coded, length + 1);
  }
  // The stop bit and zeros to the byte's end.
  std::vector<uint8_t> Finish() {
    Bit(1);
    while (used_ != 0) Bit(0);
    return std::move(bytes_);
  }

 private:
  void Bit(uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<uint8_t>(bit << (7 - used_));
    used_ = (used_ + 1) % 8;
  }
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

bool HasChromaFormat(uint32_t profile) {
  for (const uint32_t p :
       {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
    if (profile == p) return true;
  return false;
}

}  // namespace

std::optional<H264Repeats> H264Repeats::For(std::span<const uint8_t> headers) {
  std::optional<H264Repeats> repeats;
  int highestPps = -1;
  for (const std::span<const uint8_t> unit : NalUnits(headers)) {
    const int type = unit[0] & 31;
    const std::vector<uint8_t> raw = Unescape(unit.subspan(1));
    BitReader in(raw);
    if (type == kPpsNal) {
      highestPps = std::max(highestPps, static_cast<int>(in.Ue()));
      continue;
    }
    if (type != kSpsNal || repeats) continue;
    const uint32_t profile = in.Bits(8);
    in.Bits(16);  // constraints, level
    H264Repeats r;
    r.spsId_ = static_cast<int>(in.Ue());
    if (HasChromaFormat(profile)) {
      if (in.Ue() != 1) return std::nullopt;  // 4:2:0 only
      in.Ue();                                // bit depths
      in.Ue();
      in.Bits(1);
      if (in.Bits(1) != 0) return std::nullopt;  // scaling matrices
    }
    r.frameNumBits_ = static_cast<int>(in.Ue()) + 4;
    if (in.Ue() != 2) return std::nullopt;  // pictures ordered by their numbers
    if (in.Ue() != 1) return std::nullopt;  // one reference picture
    in.Bits(1);                             // gaps in frame_num allowed
    const uint32_t widthInMbs = in.Ue() + 1;
    const uint32_t heightInMbs = in.Ue() + 1;
    if (in.Bits(1) != 1) return std::nullopt;  // frames only
    if (in.Overrun() || r.frameNumBits_ > 16) return std::nullopt;
    r.macroblocks_ = static_cast<int>(widthInMbs * heightInMbs);
    repeats = r;
  }
  if (!repeats || highestPps < 0) return std::nullopt;
  repeats->ppsId_ = highestPps + 1;
  return repeats;
}

std::vector<uint8_t> H264Repeats::ParameterSet() const {
  BitWriter pps;
  pps.Bits(0x68, 8);  // a picture parameter set, needed for reference
  pps.Ue(static_cast<uint32_t>(ppsId_));
  pps.Ue(static_cast<uint32_t>(spsId_));
  pps.Bits(0, 1);  // variable length codes: a skip run is all the picture needs
  pps.Bits(0, 1);  // no bottom field order
  pps.Ue(0);       // one slice group
  pps.Ue(0);       // one reference picture in each list
  pps.Ue(0);
  pps.Bits(0, 3);  // no weighted prediction
  pps.Ue(0);       // initial quantisers and chroma offset: 0 (se(0) codes as ue(0))
  pps.Ue(0);
  pps.Ue(0);
  pps.Bits(1, 1);  // slices may turn the deblocking filter off
  pps.Bits(0, 2);  // no constrained intra, no redundant pictures
  std::vector<uint8_t> out;
  AppendEscaped(out, pps.Finish());
  return out;
}

std::vector<uint8_t> H264Repeats::Renumber(std::span<const uint8_t> picture) {
  const uint32_t frameNums = uint32_t{1} << frameNumBits_;
  std::vector<uint8_t> out;
  out.reserve(picture.size() + 16);
  std::optional<uint32_t> number;
  bool reference = false;
  for (const std::span<const uint8_t> unit : NalUnits(picture)) {
    const int type = unit[0] & 31;
    if (type != kSliceNal && type != kIdrNal) {
      Append(out, unit);
      continue;
    }
    // Every slice of the picture takes the same number.
    if (!number) {
      number = type == kIdrNal ? 0 : (static_cast<uint32_t>(lastReferenceNumber_) + 1) % frameNums;
      reference = (unit[0] & 0x60) != 0;
    }
    std::vector<uint8_t> raw = Unescape(unit);
    BitReader in(std::span<const uint8_t>(raw).subspan(1));
    in.Ue();  // first macroblock
    in.Ue();  // slice type
    in.Ue();  // picture parameter set
    const size_t at = 8 + in.Position();
    for (int i = 0; i < frameNumBits_; ++i) {
      const size_t bit = at + static_cast<size_t>(i);
      const auto mask = static_cast<uint8_t>(0x80 >> (bit % 8));
      if ((*number >> (frameNumBits_ - 1 - i) & 1) != 0) {
        raw[bit / 8] |= mask;
      } else {
        raw[bit / 8] &= static_cast<uint8_t>(~mask);
      }
    }
    AppendEscaped(out, raw);
  }
  if (number && reference) lastReferenceNumber_ = static_cast<int>(*number);
  return out;
}

std::vector<uint8_t> H264Repeats::Repeat() {
  const uint32_t number =
      (static_cast<uint32_t>(lastReferenceNumber_) + 1) % (uint32_t{1} << frameNumBits_);
  lastReferenceNumber_ = static_cast<int>(number);
  BitWriter slice;
  slice.Bits(0x41, 8);  // a slice of a reference picture, not instantaneous refresh
  slice.Ue(0);          // from the first macroblock
  slice.Ue(5);          // P, as every slice of the picture
  slice.Ue(static_cast<uint32_t>(ppsId_));
  slice.Bits(number, frameNumBits_);
  slice.Bits(0, 1);                               // the parameter set's one reference picture
  slice.Bits(0, 1);                               // the reference list as it is
  slice.Bits(0, 1);                               // references kept by the sliding window
  slice.Ue(0);                                    // quantiser as the parameter set's (se(0))
  slice.Ue(1);                                    // no deblocking: nothing changes at any edge
  slice.Ue(static_cast<uint32_t>(macroblocks_));  // every macroblock skipped
  std::vector<uint8_t> out;
  AppendEscaped(out, slice.Finish());
  return out;
}

}  // namespace karvellon
