#include "record/gif_lzw.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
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

// Two codes made side by side are each the code made alone, whatever the pixels: none, the
// stripes, and noise enough to fill the table and start it afresh many times; and the
// encoders go on to make the same codes alone afterwards.
TEST(GifLzw, TwoCodesMadeSideBySideAreEachTheCodeMadeAlone) {
  GifChoices ownOrSeventh = SeventhOrOwn();
  std::swap(ownOrSeventh.first, ownOrSeventh.second);
  std::vector<uint8_t> noise(200000);
  uint32_t state = 12345;
  for (uint8_t& pixel : noise) {
    state = state * 1103515245u + 12345u;
    pixel = static_cast<uint8_t>((state >> 16) % 8 | ((state >> 28) & 1 ? 16 : 0));
  }
  const std::vector<std::vector<uint8_t>> pictures{{}, {3}, Stripes(), noise};
  GifLzw one;
  GifLzw two;
  for (const std::vector<uint8_t>& pixels : pictures) {
    std::vector<uint8_t> aloneOne;
    std::vector<uint8_t> aloneTwo;
    ASSERT_TRUE(one.Encode(pixels, 3, SeventhOrOwn(), aloneOne));
    ASSERT_TRUE(one.Encode(pixels, 3, ownOrSeventh, aloneTwo));
    std::vector<uint8_t> sideOne{1, 2, 3};
    std::vector<uint8_t> sideTwo;
    GifLzw::EncodeTogether(pixels, 3, one, SeventhOrOwn(), sideOne, two, ownOrSeventh, sideTwo);
    EXPECT_EQ(sideOne, aloneOne) << pixels.size() << " pixels";
    EXPECT_EQ(sideTwo, aloneTwo) << pixels.size() << " pixels";
    std::vector<uint8_t> after;
    ASSERT_TRUE(two.Encode(pixels, 3, SeventhOrOwn(), after));
    EXPECT_EQ(after, aloneOne) << pixels.size() << " pixels";
  }
}

}  // namespace
}  // namespace karvellon
