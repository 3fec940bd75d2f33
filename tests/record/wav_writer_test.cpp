#include "record/wav_writer.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace karvellon {
namespace {

struct Wav {
  SF_INFO info{};
  std::vector<int16_t> samples;
};

Wav ReadWav(const std::filesystem::path& path) {
  Wav wav;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
  if (file == nullptr) {
    ADD_FAILURE() << sf_strerror(nullptr);
    return wav;
  }
  wav.samples.resize(static_cast<size_t>(wav.info.frames));
  sf_read_short(file, wav.samples.data(), wav.info.frames);
  sf_close(file);
  return wav;
}

// Sign changes of the wave between samples `from` and `to`.
int Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
  int count = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++count;
  return count;
}

bool Silent(const std::vector<int16_t>& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (s[i] != 0) return false;
  return true;
}

class WavWriter : public ::testing::Test {
 protected:
  std::filesystem::path path_ =
      std::filesystem::path(::testing::TempDir()) / ("wav_" + std::to_string(::getpid()) + ".wav");
  void TearDown() override { std::filesystem::remove(path_); }
};

constexpr Nanos kMs = 1'000'000;

TEST_F(WavWriter, ToneHasItsFrequencyAndTheRestIsSilent) {
  // 440 Hz from 0.5 s to 1.5 s, a silent tone, then 1000 Hz for 0.1 s after a gap; 2 s in all.
  const Tone tones[] = {
      {0, 500 * kMs, 1500 * kMs, 440, 18.2},
      {0, 1500 * kMs, 1600 * kMs, 0, 1.82},
      {0, 1700 * kMs, 1800 * kMs, 1000, 1.82},
  };
  ASSERT_EQ(WriteToneWav(path_.string(), tones, 2000 * kMs), "");
  const Wav wav = ReadWav(path_);
  EXPECT_EQ(wav.info.samplerate, 44100);
  EXPECT_EQ(wav.info.channels, 1);
  EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(wav.samples.size(), 88200u);

  EXPECT_TRUE(Silent(wav.samples, 0, 22050));
  // A square wave of f Hz changes sign 2f times a second.
  EXPECT_NEAR(Crossings(wav.samples, 22050, 66150), 880, 2);
  EXPECT_TRUE(Silent(wav.samples, 66150, 74970)) << "the hz 0 tone and the gap are silent";
  EXPECT_NEAR(Crossings(wav.samples, 74970, 79380), 200, 2);
  EXPECT_TRUE(Silent(wav.samples, 79380, 88200));

  // Moderate: well below full scale, well above noise.
  int16_t peak = 0;
  for (const int16_t s : wav.samples) peak = std::max<int16_t>(peak, s);
  EXPECT_GT(peak, 2000);
  EXPECT_LT(peak, 20000);
}

TEST_F(WavWriter, ToneRunningPastTheEndIsCut) {
  const Tone tones[] = {{0, 0, 5000 * kMs, 66, 91}};
  ASSERT_EQ(WriteToneWav(path_.string(), tones, 100 * kMs), "");
  EXPECT_EQ(ReadWav(path_).samples.size(), 4410u);
}

TEST_F(WavWriter, UnwritablePathIsReported) {
  EXPECT_EQ(WriteToneWav("/nonexistent-dir/x.wav", {}, kMs),
            "/nonexistent-dir/x.wav: No such file or directory");
}

TEST_F(WavWriter, ARecordingTooLongForRiffSizesIsWrittenAsRf64) {
  // The real limit is 4 GiB; a lower one shows the switch without writing gigabytes.
  const Tone tones[] = {{0, 0, 100 * kMs, 440, 1.82}};
  const auto write = [&](uint64_t riffLimit) {
    AtomicFile file;
    EXPECT_EQ(file.Open(path_.string()), "");
    EXPECT_EQ(WriteToneWav(file, tones, 1000 * kMs, riffLimit), "");
    EXPECT_EQ(file.Commit(), "");
  };
  write(kRiffLimit);
  EXPECT_EQ(ReadWav(path_).info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  write(88200 + 4096);  // a second of samples and the header: still RIFF
  EXPECT_EQ(ReadWav(path_).info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  write(88200);
  const Wav wav = ReadWav(path_);
  EXPECT_EQ(wav.info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  ASSERT_EQ(wav.samples.size(), 44100u);
  EXPECT_NEAR(Crossings(wav.samples, 0, 4410), 88, 2);
  EXPECT_TRUE(Silent(wav.samples, 4410, 44100));
}

TEST_F(WavWriter, AFullDiskIsReportedAndLeavesNothing) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  EXPECT_EQ(WriteToneWav("/dev/full", {}, 1000 * kMs), "/dev/full: No space left on device");
}

}  // namespace
}  // namespace karvellon
