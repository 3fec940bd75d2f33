#include "record/gif_lzw.hpp"

#include <algorithm>
#include <array>

namespace karvellon {

namespace {

constexpr int kMaxCodes = 4096;  // codes of up to 12 bits

// Codes of `width` bits, least significant bit first, cut into sub-blocks of 255 bytes.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Put(int code, int width) {
    bits_ |= static_cast<uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }

  void Finish() {
    if (count_ > 0) Byte(static_cast<uint8_t>(bits_));
    bits_ = 0;
    count_ = 0;
    if (blockStart_ != kNoBlock)
      out_[blockStart_] = static_cast<uint8_t>(out_.size() - blockStart_ - 1);
  }

 private:
  static constexpr size_t kNoBlock = static_cast<size_t>(-1);

  void Byte(uint8_t byte) {
    if (blockStart_ == kNoBlock || out_.size() - blockStart_ - 1 == 255) {
      if (blockStart_ != kNoBlock) out_[blockStart_] = 255;
      blockStart_ = out_.size();
      out_.push_back(0);
    }
    out_.push_back(byte);
  }

  std::vector<uint8_t>& out_;
  uint32_t bits_ = 0;
  int count_ = 0;
  size_t blockStart_ = kNoBlock;
};

}  // namespace

GifLzw::GifLzw() : table_(kMaxCodes * 16) {}

int GifLzw::CodeSize(int largest) {
  int size = 2;  // the least a GIF allows
  while ((1 << size) <= largest) ++size;
  return size;
}

bool GifLzw::Encode(std::span<const uint8_t> pixels, int codeSize, const GifChoices& choices,
                    std::vector<uint8_t>& blocks, size_t limit) {
  const int kClear = 1 << codeSize;
  const int kEnd = kClear + 1;
  const int kFirstFree = kClear + 2;
  blocks.clear();
  BitWriter out(blocks);
  int width = codeSize + 1;
  int nextCode = kFirstFree;
  const auto restart = [&] {
    if (++current_ == 0) {  // the stamps went round: forget every one
      std::fill(table_.begin(), table_.end(), 0);
      current_ = 1;
    }
    width = codeSize + 1;
    nextCode = kFirstFree;
  };
  // Copies of the caller's, which the writes of the code cannot reach.
  const std::array<uint8_t, 32> firstOf = choices.first;
  const std::array<uint8_t, 32> secondOf = choices.second;
  restart();
  out.Put(kClear, width);
  if (pixels.empty()) {
    out.Put(kEnd, width);
    out.Finish();
    return blocks.size() < limit;
  }
  // Entries are the stamp in the high half and the code in the low half.
  uint32_t* table = table_.data();
  uint32_t stamp = static_cast<uint32_t>(current_) << 16;
  const uint8_t* in = pixels.data();
  int prefix = firstOf[in[0] & 31];
  // In stretches of pixels, the limit looked at between them.
  constexpr size_t kStretch = 4096;
  for (size_t from = 1; from < pixels.size(); from += kStretch) {
    if (blocks.size() >= limit) return false;
    const size_t to = std::min(pixels.size(), from + kStretch);
    for (size_t i = from; i < to; ++i) {
      // A free pixel extends the string as whichever the table knows, the preferred first.
      const uint8_t pixel = in[i] & 31;
      const int first = firstOf[pixel];
      const int second = secondOf[pixel];
      uint32_t* row = table + static_cast<size_t>(prefix) * 16;
      if ((row[first] & 0xFFFF0000u) == stamp) {
        prefix = static_cast<int>(row[first] & 0xFFFF);
        continue;
      }
      if (second != first && (row[second] & 0xFFFF0000u) == stamp) {
        prefix = static_cast<int>(row[second] & 0xFFFF);
        continue;
      }
      out.Put(prefix, width);
      if (nextCode < kMaxCodes) {
        if (nextCode >= (1 << width) && width < 12) ++width;
        row[first] = stamp | static_cast<uint32_t>(nextCode++);
      }
      if (nextCode == kMaxCodes) {
        // The table is full: start afresh, so that it keeps learning what the picture holds.
        out.Put(kClear, width);
        restart();
        stamp = static_cast<uint32_t>(current_) << 16;
      }
      prefix = first;
    }
  }
  out.Put(prefix, width);
  // The decoder has read one code less than the encoder made: its table may still widen the
  // code by this last entry.
  if (nextCode >= (1 << width) && width < 12) ++width;
  out.Put(kEnd, width);
  out.Finish();
  return blocks.size() < limit;
}

}  // namespace karvellon
