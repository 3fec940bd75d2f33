#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "record/video/h264_repeats.hpp"
#include "record/video/vp9_repeats.hpp"

namespace karvellon {
namespace {

// Bytes from a string of bits ('0', '1'; other characters are for reading), zeros to the end.
std::vector<uint8_t> Bits(const std::string& text) {
  std::vector<uint8_t> bytes;
  int used = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') continue;
    if (used % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
    ++used;
  }
  return bytes;
}

// A NAL unit with its start code: the header byte, then the payload as it stands.
std::vector<uint8_t> Nal(uint8_t header, const std::vector<uint8_t>& payload) {
  // Made at its size and filled: GCC 12 warns falsely about a range inserted after the
  // start code.
  std::vector<uint8_t> out(5 + payload.size());
  out[3] = 1;
  out[4] = header;
  std::copy(payload.begin(), payload.end(), out.begin() + 5);
  return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// High profile, 4:2:0, 4-bit frame numbers, 80 x 60 macroblocks, frames only; the picture
// order type and the number of reference pictures as given.
std::vector<uint8_t> Sps(const std::string& pictureOrder, const std::string& references) {
  return Nal(0x67, Bits("01100100 00000000 00011111 1 010 1 1 0 0 1 " + pictureOrder + " " +
                        references + " 0 0000001010000 00000111100 1 1 0 0 1"));
}
const std::vector<uint8_t> kPps = Nal(0x68, Bits("1 1 1 0 1 1 1"));

TEST(H264Repeats, FitOnlyStreamsOrderedByNumberWithOneReference) {
  const struct {
    const char* what;
    std::vector<uint8_t> headers;
    bool fits;
  } cases[] = {
      {"one reference, order by number", Sps("011", "010") + kPps, true},
      {"order by counted bits (B pictures)", Sps("1 1", "010") + kPps, false},
      {"two references", Sps("011", "011") + kPps, false},
      {"no picture parameter set", Sps("011", "010"), false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(H264Repeats::For(c.headers).has_value(), c.fits) << c.what;
}

// The NAL units of an Annex B stream of four-byte start codes, start codes taken off.
std::vector<std::vector<uint8_t>> Units(const std::vector<uint8_t>& stream) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 0 && stream[i + 3] == 1)
      starts.push_back(i + 4);
  std::vector<std::vector<uint8_t>> units;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] - 4 : stream.size();
    units.emplace_back(stream.begin() + static_cast<ptrdiff_t>(starts[k]),
                       stream.begin() + static_cast<ptrdiff_t>(end));
  }
  return units;
}

// A slice's first_mb_in_slice, slice_type and parameter set, then its 4-bit frame_num.
struct SliceStart {
  uint32_t type, pps, frameNum;
};
SliceStart ReadSlice(const std::vector<uint8_t>& unit) {
  std::vector<uint8_t> raw;  // emulation prevention taken out
  for (size_t i = 1; i < unit.size(); ++i) {
    if (i >= 3 && unit[i] == 3 && unit[i - 1] == 0 && unit[i - 2] == 0) continue;
    raw.push_back(unit[i]);
  }
  size_t at = 0;
  const auto bit = [&] {
    const uint32_t b = raw[at / 8] >> (7 - at % 8) & 1;
    ++at;
    return b;
  };
  const auto ue = [&] {
    int zeros = 0;
    while (bit() == 0) ++zeros;
    uint32_t v = 1;
    for (int i = 0; i < zeros; ++i) v = v << 1 | bit();
    return v - 1;
  };
  ue();
  SliceStart s{};
  s.type = ue();
  s.pps = ue();
  for (int i = 0; i < 4; ++i) s.frameNum = s.frameNum << 1 | bit();
  return s;
}

TEST(H264Repeats, PicturesAreNumberedOnAcrossTheRepeats) {
  std::optional<H264Repeats> repeats = H264Repeats::For(Sps("011", "010") + kPps);
  ASSERT_TRUE(repeats);
  // The repeats' own parameter set comes after the encoder's (id 0): id 1, of parameter set 0.
  const std::vector<std::vector<uint8_t>> set = Units(repeats->ParameterSet());
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0][0] & 31, 8);
  EXPECT_EQ(set[0][1] >> 5, 0b010);  // ue(1), then ue(0) starts with a 1

  // The encoder numbers its pictures 0, 1, 2 ...: an IDR picture (I, frame_num 0), then P
  // pictures. Its frame_num 7 here is what the encoder's count would say.
  const std::vector<uint8_t> idr = Nal(0x65, Bits("1 0001000 1 0000 1 1"));
  const std::vector<uint8_t> p = Nal(0x61, Bits("1 00110 1 0111 1 1"));
  const std::vector<uint8_t> unreferenced = Nal(0x01, Bits("1 00110 1 0111 1 1"));
  const struct {
    const char* what;
    std::vector<uint8_t> packet;  // empty: a repeat
    uint32_t frameNum;
  } steps[] = {
      {"idr", idr, 0},
      {"repeat", {}, 1},
      {"repeat", {}, 2},
      {"p", p, 3},
      {"p", p, 4},
      {"repeat", {}, 5},
      {"non-reference", unreferenced, 6},
      {"p", p, 6},
      {"idr", idr, 0},
      {"p", p, 1},
  };
  for (const auto& step : steps) {
    const std::vector<uint8_t> out =
        step.packet.empty() ? repeats->Repeat() : repeats->Renumber(step.packet);
    const std::vector<std::vector<uint8_t>> units = Units(out);
    ASSERT_EQ(units.size(), 1u) << step.what;
    const SliceStart slice = ReadSlice(units[0]);
    EXPECT_EQ(slice.frameNum, step.frameNum) << step.what;
    if (step.packet.empty()) {
      EXPECT_EQ(units[0][0], 0x41) << "a reference slice, not IDR";
      EXPECT_EQ(slice.type, 5u) << "P";
      EXPECT_EQ(slice.pps, 1u);
    } else {
      EXPECT_EQ(units[0][0], step.packet[4]) << step.what;
      EXPECT_EQ(slice.pps, 0u) << step.what;
    }
  }
}

TEST(H264Repeats, RenumberingKeepsTheStartCodesOutOfThePayload) {
  std::optional<H264Repeats> repeats = H264Repeats::For(Sps("011", "010") + kPps);
  ASSERT_TRUE(repeats);
  repeats->Renumber(Nal(0x65, Bits("1 0001000 1 0000 1 1")));
  for (int i = 0; i < 15; ++i) repeats->Repeat();
  // frame_num wraps to 0 and leaves two zero bytes before a 01, which must be escaped.
  const std::vector<uint8_t> out =
      repeats->Renumber(Nal(0x61, Bits("1 00110 1 0001 00000 00000000 0000000 1")));
  const std::vector<uint8_t> want = {0, 0, 0, 1, 0x61, 0x9a, 0x00, 0x00, 0x03, 0x01};
  EXPECT_EQ(out, want);
  // Other units of a picture pass as they are.
  const std::vector<uint8_t> sei = Nal(0x06, {0x05, 0x00, 0x00, 0x03, 0x01, 0x80});
  EXPECT_EQ(repeats->Renumber(sei), sei);
}

std::vector<uint8_t> Frame(const std::string& bits) {
  return Bits(bits + " 1");
}

TEST(Vp9Repeats, ShowTheSlotTheLatestShownFrameWasStoredIn) {
  // marker 10, profile 00, show_existing_frame, frame type (0 key), show_frame, error resilient
  const std::vector<uint8_t> key = Frame("10 0 0 0 0 1 0 01001001 10000011 01000010");
  const std::vector<uint8_t> intoSlot2 = Frame("10 0 0 0 1 1 0 00 00000100");
  const std::vector<uint8_t> intoNone = Frame("10 0 0 0 1 1 0 00 00000000");
  const std::vector<uint8_t> hiddenIntoSlot0 = Frame("10 0 0 0 1 0 0 0 00 00000001");
  const std::vector<uint8_t> hiddenIntoAll = Frame("10 0 0 0 1 0 0 0 00 11111111");
  const std::vector<uint8_t> showSlot3 = Bits("10 0 0 1 011");
  const std::vector<uint8_t> profile1Key = Frame("10 1 0 0 0 1 0 01001001 10000011 01000010");
  // A superframe: a hidden frame into slot 0, then a shown one into slots 0 and 5, and the
  // index (two frames, sizes of one byte) at both ends of the sizes.
  const std::vector<uint8_t> hidden = hiddenIntoSlot0;
  const std::vector<uint8_t> shown = Frame("10 0 0 0 1 1 0 00 00100001");
  std::vector<uint8_t> superframe = hidden + shown;
  superframe = superframe + std::vector<uint8_t>{0xc1, static_cast<uint8_t>(hidden.size()),
                                                 static_cast<uint8_t>(shown.size()), 0xc1};
  const struct {
    const char* what;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> repeat;  // empty: no repeat can be written
  } cases[] = {
      {"nothing yet", {}, {}},
      {"a key frame fills every slot", {key}, {0x88}},
      {"an inter frame into slot 2", {key, intoSlot2}, {0x8a}},
      {"a frame kept in no slot", {key, intoNone}, {}},
      {"a hidden frame takes slot 0 of eight", {key, hiddenIntoSlot0}, {0x89}},
      {"a hidden frame takes every slot", {key, hiddenIntoAll}, {}},
      {"a frame shown from slot 3", {key, showSlot3}, {0x8b}},
      {"profile 1", {profile1Key}, {0xa8}},
      {"a superframe", {key, superframe}, {0x88}},
  };
  for (const auto& c : cases) {
    Vp9Repeats repeats;
    for (const auto& packet : c.packets) repeats.Take(packet);
    EXPECT_EQ(repeats.Ready(), !c.repeat.empty()) << c.what;
    if (repeats.Ready()) {
      EXPECT_EQ(repeats.Repeat(), c.repeat) << c.what;
    }
  }
}

}  // namespace
}  // namespace karvellon
