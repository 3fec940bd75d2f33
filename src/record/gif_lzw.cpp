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

// A pixel that extends the string by neither choice: the string's code goes out, and the string
// with the pixel's first choice is learnt while the table has room. Gives whether the table is
// now full (the caller then clears it).
bool PutAndLearn(BitWriter& out, uint16_t* table, size_t prefix, size_t first, int& nextCode,
                 int& width) {
  out.Put(static_cast<int>(prefix / 16), width);
  if (nextCode < kMaxCodes) {
    if (nextCode >= (1 << width) && width < 12) ++width;
    table[prefix + first] = static_cast<uint16_t>(nextCode++ * 16);
  }
  return nextCode == kMaxCodes;
}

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
  // Forgets every string: only the rows of codes made so far can hold one.
  const auto restart = [&] {
    rowsInUse_ = std::max(rowsInUse_, nextCode);
    std::fill_n(table_.begin(), static_cast<size_t>(rowsInUse_) * 16, 0);
    rowsInUse_ = 0;
    width = codeSize + 1;
    nextCode = kFirstFree;
  };
  // Copies of the caller's, which the writes of the code cannot reach.
  const std::array<uint8_t, 256> firstOf = choices.first;
  const std::array<uint8_t, 256> secondOf = choices.second;
  restart();
  out.Put(kClear, width);
  if (pixels.empty()) {
    out.Put(kEnd, width);
    out.Finish();
    return blocks.size() < limit;
  }
  uint16_t* table = table_.data();
  const uint8_t* in = pixels.data();
  // The string being matched by its row of the table, where the table holds each code as its
  // row's start too (a code times 16: at most 65,520), which spares a multiplication a pixel.
  size_t prefix = firstOf[in[0]] * 16u;
  // In stretches of pixels, the limit looked at between them.
  constexpr size_t kStretch = 4096;
  for (size_t from = 1; from < pixels.size(); from += kStretch) {
    if (blocks.size() >= limit) {
      rowsInUse_ = nextCode;
      return false;
    }
    const uint8_t* at = in + from;
    const uint8_t* const stop = in + std::min(pixels.size(), from + kStretch);
    while (true) {
      // Most pixels extend the string with their first choice: those alone, in a loop of their
      // own.
      size_t next = 0;
      while (at != stop && (next = table[prefix + firstOf[*at]]) != 0) {
        prefix = next;
        ++at;
      }
      if (at == stop) break;
      const uint8_t pixel = *at++;
      const size_t first = firstOf[pixel];
      // Else with the second, which the table may know instead.
      if (const size_t other = table[prefix + secondOf[pixel]]; other != 0) {
        prefix = other;
        continue;
      }
      if (PutAndLearn(out, table, prefix, first, nextCode, width)) {
        // The table is full: start afresh, so that it keeps learning what the picture holds.
        out.Put(kClear, width);
        restart();
      }
      prefix = first * 16;
    }
  }
  out.Put(static_cast<int>(prefix / 16), width);
  // The decoder has read one code less than the encoder made: its table may still widen the
  // code by this last entry.
  if (nextCode >= (1 << width) && width < 12) ++width;
  out.Put(kEnd, width);
  out.Finish();
  rowsInUse_ = nextCode;
  return blocks.size() < limit;
}

}  // namespace karvellon

namespace karvellon {

namespace {

// One code being made, a pixel at a time, for coding two ways side by side: while one waits for
// its table, the processor gets on with the other.
class SideCode {
 public:
  // `blocks` empty.
  SideCode(std::vector<uint16_t>& table, int& rowsInUse, int codeSize, const GifChoices& choices,
           std::vector<uint8_t>& blocks)
      : tableRows_(table),
        rowsInUse_(rowsInUse),
        codeSize_(codeSize),
        firstOf_(choices.first),
        secondOf_(choices.second),
        out_(blocks) {
    Restart();
    out_.Put(1 << codeSize_, width_);
  }

  void Begin(uint8_t pixel) { prefix_ = firstOf_[pixel] * 16u; }

  void Step(uint8_t pixel) {
    uint16_t* table = tableRows_.data();
    const size_t first = firstOf_[pixel];
    if (const size_t next = table[prefix_ + first]; next != 0) {
      prefix_ = next;
      return;
    }
    if (const size_t other = table[prefix_ + secondOf_[pixel]]; other != 0) {
      prefix_ = other;
      return;
    }
    if (PutAndLearn(out_, table, prefix_, first, nextCode_, width_)) {
      out_.Put(1 << codeSize_, width_);
      Restart();
    }
    prefix_ = first * 16;
  }

  // `any`: whether there were pixels at all.
  void End(bool any) {
    if (any) out_.Put(static_cast<int>(prefix_ / 16), width_);
    if (any && nextCode_ >= (1 << width_) && width_ < 12) ++width_;
    out_.Put((1 << codeSize_) + 1, width_);
    out_.Finish();
    rowsInUse_ = nextCode_;
  }

 private:
  void Restart() {
    rowsInUse_ = std::max(rowsInUse_, nextCode_);
    std::fill_n(tableRows_.begin(), static_cast<size_t>(rowsInUse_) * 16, 0);
    rowsInUse_ = 0;
    width_ = codeSize_ + 1;
    nextCode_ = (1 << codeSize_) + 2;
  }

  std::vector<uint16_t>& tableRows_;
  int& rowsInUse_;
  const int codeSize_;
  const std::array<uint8_t, 256> firstOf_;
  const std::array<uint8_t, 256> secondOf_;
  BitWriter out_;
  int width_ = 0;
  int nextCode_ = 0;
  size_t prefix_ = 0;
};

}  // namespace

void GifLzw::EncodeTogether(std::span<const uint8_t> pixels, int codeSize, GifLzw& one,
                            const GifChoices& oneChoices, std::vector<uint8_t>& oneBlocks,
                            GifLzw& two, const GifChoices& twoChoices,
                            std::vector<uint8_t>& twoBlocks) {
  oneBlocks.clear();
  twoBlocks.clear();
  SideCode a(one.table_, one.rowsInUse_, codeSize, oneChoices, oneBlocks);
  SideCode b(two.table_, two.rowsInUse_, codeSize, twoChoices, twoBlocks);
  if (!pixels.empty()) {
    a.Begin(pixels[0]);
    b.Begin(pixels[0]);
  }
  for (size_t i = 1; i < pixels.size(); ++i) {
    a.Step(pixels[i]);
    b.Step(pixels[i]);
  }
  a.End(!pixels.empty());
  b.End(!pixels.empty());
}

}  // namespace karvellon
