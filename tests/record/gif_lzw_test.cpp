#include "record/gif_lzw.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace karvellon {
namespace {

// A picture's worth of indices that packs to a few hundred bytes: stripes with a pattern
// that shifts from row to row, some of the pixels (bytes 16 and up) free to be index 7.
std::vector<uint8_t> Stripes() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint8_t index = static_cast<uint8_t>((x / 7 + y / 3) % 5);
      pixels.push_back((x + y) % 11 == 0 ? static_cast<uint8_t>(index | 16) : index);
    }
  return pixels;
}

GifChoices SeventhOrOwn() {
  GifChoices choices;
  for (int byte = 0; byte < 32; ++byte) {
    choices.first[byte] = static_cast<uint8_t>(byte < 16 ? byte : 7);
    choices.second[byte] = static_cast<uint8_t>(byte & 15);
  }
  return choices;
}

// A limit above the code's length changes nothing; one at or below it stops the encoder, which
// says so; the limit looked at while encoding, not only at the end, leaves the unfinished code
// far shorter than the whole; and the next code is as if nothing had been stopped.
TEST(GifLzw, ALimitStopsACodeThatCannotBeShorterAndChangesNoOther) {
  const std::vector<uint8_t> pixels = Stripes();
  const GifChoices choices = SeventhOrOwn();
  GifLzw lzw;
  std::vector<uint8_t> whole;
  ASSERT_TRUE(lzw.Encode(pixels, 3, choices, whole));
  ASSERT_GT(whole.size(), 200u);
  std::vector<uint8_t> limited;
  EXPECT_TRUE(lzw.Encode(pixels, 3, choices, limited, whole.size() + 1));
  EXPECT_EQ(limited, whole);
  EXPECT_FALSE(lzw.Encode(pixels, 3, choices, limited, whole.size()));
  EXPECT_FALSE(lzw.Encode(pixels, 3, choices, limited, 20));
  EXPECT_LT(limited.size(), whole.size() / 2);
  // What a stopped encoder had learnt is forgotten by the next.
  std::vector<uint8_t> again;
  EXPECT_TRUE(lzw.Encode(pixels, 3, choices, again));
  EXPECT_EQ(again, whole);
}

}  // namespace
}  // namespace karvellon
