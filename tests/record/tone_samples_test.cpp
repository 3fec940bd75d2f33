/*
 * Checks that a ToneTrack drained in pieces yields the samples RenderTones writes in one go, and
 * that a silence cuts what is still to come. Collect joins the pieces handed to the callback, and
 * ToneSampleAt turns times into the expected sample counts. A track goes on from where it last
 * stopped, so the order of calls on it matters.
 */
#include "record/tone_samples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace karvellon {
namespace {

constexpr Nanos kMs = 1'000'000;

std::vector<int16_t> Collect(ToneTrack& track, std::initializer_list<Nanos> untils) {
  std::vector<int16_t> all;
  for (const Nanos until : untils)
    track.RenderUntil(
        until, [&all](std::span<const int16_t> s) { all.insert(all.end(), s.begin(), s.end()); });
  return all;
}

TEST(ToneTrack, PiecesOfAnyLengthMakeTheSameSamplesAsOneRendering) {
  const std::vector<Tone> tones = {
      {0, 100 * kMs, 155 * kMs, 66, 1},
      {0, 155 * kMs, 210 * kMs, 131, 1},
      {0, 400 * kMs, 1900 * kMs, 196, 27.3},
  };
  // Ends 100 ms after the last tone, so the silence behind it is compared too.
  std::vector<int16_t> whole(static_cast<size_t>(ToneSampleAt(2000 * kMs)));
  RenderTones(tones, 0, whole);

  ToneTrack track;
  for (const Tone& tone : tones) track.Add(tone);
  // Uneven pieces, some inside a tone, one of a single sample, one longer than a chunk.
  const std::vector<int16_t> pieces =
      Collect(track, {1, 120 * kMs, 120 * kMs + 30'000, 155 * kMs, 1700 * kMs, 2000 * kMs});
  EXPECT_EQ(track.Rendered(), static_cast<int64_t>(whole.size()));
  ASSERT_EQ(pieces.size(), whole.size());
  EXPECT_TRUE(pieces == whole);
}

TEST(ToneTrack, ASilenceCutsTheToneSoundingAndDropsTheOnesAfterIt) {
  ToneTrack track;
  track.Add({0, 0, 500 * kMs, 440, 9.1});
  track.Add({0, 500 * kMs, 1000 * kMs, 880, 9.1});
  track.Add({0, 0, 0, 0, 0});  // an empty tone is no tone
  const std::vector<int16_t> before = Collect(track, {200 * kMs});
  // The track stands at 200 ms here: what follows is 100 ms of the 440 Hz tone, then 700 ms of
  // zeros.
  track.Silence(300 * kMs);
  const std::vector<int16_t> after = Collect(track, {1000 * kMs});
  ASSERT_EQ(before.size() + after.size(), static_cast<size_t>(ToneSampleAt(1000 * kMs)));
  const auto cut = static_cast<size_t>(ToneSampleAt(300 * kMs) - ToneSampleAt(200 * kMs));
  EXPECT_TRUE(std::all_of(after.begin(), after.begin() + cut, [](int16_t s) { return s != 0; }));
  EXPECT_TRUE(std::all_of(after.begin() + cut, after.end(), [](int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace karvellon
