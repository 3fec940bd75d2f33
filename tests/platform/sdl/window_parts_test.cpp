// The window's pure parts: where the picture goes, the pacing, the square wave, picture names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/pacer.hpp"
#include "platform/sdl/picture_file.hpp"
#include "platform/sdl/picture_pixels.hpp"
#include "platform/sdl/scaling.hpp"
#include "platform/sdl/square_wave.hpp"
#include "platform/sdl/x_session.hpp"

namespace karvellon {
namespace {

// The filling rule at the sizes a window meets: whole multiples where one fills 95 % of the
// room, smoothed down from the next multiple above 1x, averaged below it.
TEST(PlanPicture, WholeWhereOneFillsTheRoomSmoothedOrAveragedElsewhere) {
  constexpr Fill kWhole = Fill::kWhole;
  constexpr Fill kSmooth = Fill::kSmooth;
  constexpr Fill kArea = Fill::kArea;
  struct Case {
    int w, h;
    bool wholeOnly;
    PicturePlan want;
  } const cases[] = {
      {640, 480, false, {kWhole, {0, 0, 640, 480}, 1}},
      {1280, 960, false, {kWhole, {0, 0, 1280, 960}, 2}},
      {1280, 1024, false, {kWhole, {0, 32, 1280, 960}, 2}},     // 2x fills the width
      {2560, 1440, false, {kWhole, {320, 0, 1920, 1440}, 3}},   // 3x fills the height
      {1310, 982, false, {kWhole, {15, 11, 1280, 960}, 2}},     // 2x fills 97.8 %
      {1366, 768, false, {kSmooth, {171, 0, 1024, 768}, 2}},    // 1.6x: from 2x
      {1920, 1080, false, {kSmooth, {240, 0, 1440, 1080}, 3}},  // 2.25x: from 3x
      {1600, 1200, false, {kSmooth, {0, 0, 1600, 1200}, 3}},
      {3840, 2160, false, {kSmooth, {480, 0, 2880, 2160}, 5}},
      {1279, 959, false, {kSmooth, {0, 0, 1278, 959}, 2}},  // just short of 2x
      {500, 375, false, {kArea, {0, 0, 500, 375}, 1}},
      {320, 480, false, {kArea, {0, 120, 320, 240}, 1}},   // narrower than 4:3
      {1000, 240, false, {kArea, {340, 0, 320, 240}, 1}},  // lower than 4:3
      {0, 480, false, {}},
      {1920, 1080, true, {kWhole, {320, 60, 1280, 960}, 2}},
      {1366, 768, true, {kWhole, {363, 144, 640, 480}, 1}},
      {500, 375, true, {kWhole, {-70, -52, 640, 480}, 1}},  // cropped, never shrunk
  };
  for (const Case& c : cases) {
    const PicturePlan got = PlanPicture(c.w, c.h, c.wholeOnly);
    EXPECT_EQ(got, c.want) << c.w << " x " << c.h << (c.wholeOnly ? " whole only" : "") << ": "
                           << static_cast<int>(got.fill) << " " << got.place.x << "," << got.place.y
                           << " " << got.place.w << "x" << got.place.h << " @" << got.scale;
  }
  EXPECT_EQ(WholeScaleThatFits(1920, 1080), 2);
  EXPECT_EQ(WholeScaleThatFits(1600, 1200), 2);
  EXPECT_EQ(WholeScaleThatFits(800, 400), 1);  // never below 1
}

// Area weights: each window pixel's shares sum to one, and each picture pixel is counted in
// full, spread over the window pixels it falls on.
TEST(AreaWeights, EveryPicturePixelCountsInFull) {
  for (const auto& [from, to] :
       {std::pair{640, 500}, {480, 375}, {640, 320}, {640, 639}, {480, 1}}) {
    const std::vector<AreaSpan> spans = AreaWeights(from, to);
    ASSERT_EQ(spans.size(), static_cast<size_t>(to));
    std::vector<double> counted(static_cast<size_t>(from), 0);
    for (const AreaSpan& span : spans) {
      int sum = 0;
      for (size_t i = 0; i < span.weights.size(); ++i) {
        EXPECT_GT(span.weights[i], 0);
        sum += span.weights[i];
        counted[static_cast<size_t>(span.first) + i] += span.weights[i] / 65536.0;
      }
      EXPECT_EQ(sum, 65536) << from << " to " << to;
    }
    for (const double share : counted) EXPECT_NEAR(share, double(to) / from, 1e-3);
  }
}

// Below 1x a one-pixel stroke fades but never vanishes, wherever it lies; a flat area keeps
// its colour exactly.
TEST(AreaAverage, OnePixelStrokesFadeButNeverVanish) {
  const std::vector<AreaSpan> columns = AreaWeights(kScreenWidth, 500);
  const std::vector<AreaSpan> rows = AreaWeights(kScreenHeight, 375);
  std::vector<uint32_t> out(500 * 375);
  const std::vector<uint8_t> flat(kScreenPixels, 9);
  AreaAverage(flat, columns, rows, {0, 0, 500, 375}, out.data(), 500);
  for (const uint32_t pixel : out) ASSERT_EQ(pixel, kPaletteXrgb[9]);
  // A white column on black, at every place: some window pixel of the row shows it at more
  // than a third of its brightness (a window pixel spans 1.28 picture pixels).
  for (int x = 0; x < kScreenWidth; ++x) {
    std::vector<uint8_t> picture(kScreenPixels, 0);
    for (int y = 0; y < kScreenHeight; ++y) picture[static_cast<size_t>(y) * kScreenWidth + x] = 15;
    AreaAverage(picture, columns, rows, {0, 100, 500, 1}, out.data(), 500);
    uint32_t brightest = 0;
    for (int i = 0; i < 500; ++i)
      brightest = std::max(brightest, out[static_cast<size_t>(i)] & 0xFF);
    EXPECT_GT(brightest, 255u / 3) << "column " << x;
  }
  // Only the area asked for is written.
  std::vector<uint32_t> small(4, 0x123456);
  AreaAverage(flat, columns, rows, {10, 10, 1, 1}, small.data(), 1);
  EXPECT_EQ(small[0], kPaletteXrgb[9]);
  EXPECT_EQ(small[1], 0x123456u);
}

// Window ids as screen savers pass them, on the command line or in XSCREENSAVER_WINDOW.
TEST(ParseWindowId, DecimalOrHexadecimalAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<unsigned long> want;
  } const cases[] = {
      {"0x200001", 0x200001},       {"0X1f", 0x1F},
      {"2097153", 2097153},         {"", std::nullopt},
      {"0", std::nullopt},          {"0x", std::nullopt},
      {"-5", std::nullopt},         {"12a", std::nullopt},
      {" 12", std::nullopt},        {"0x0", std::nullopt},
      {"0x20000000", std::nullopt},  // past X's 29 bits
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWindowId(c.text), c.want) << "'" << c.text << "'";
}

TEST(WallPacer, SleepsWhileAheadAndResynchronisesWhenFarBehind) {
  WallPacer pacer;
  const Nanos ms = 1'000'000;
  EXPECT_EQ(pacer.Pace(0, 5000 * ms), 0);            // ties virtual 0 to wall 5 s
  EXPECT_EQ(pacer.Pace(4 * ms, 5001 * ms), 3 * ms);  // ahead: sleep the difference
  EXPECT_EQ(pacer.Pace(8 * ms, 5030 * ms), 0);       // a little behind: carry on, no catching up
  EXPECT_EQ(pacer.Resyncs(), 0);
  EXPECT_EQ(pacer.Pace(12 * ms, 5012 * ms + WallPacer::kMaxLag + ms), 0);  // a stall
  EXPECT_EQ(pacer.Resyncs(), 1);
  // From the stall on, virtual time runs from where the wall clock is, not racing to make up.
  EXPECT_EQ(pacer.Pace(16 * ms, 5013 * ms + WallPacer::kMaxLag + ms), 3 * ms);
  EXPECT_EQ(pacer.WallFor(16 * ms), 5016 * ms + WallPacer::kMaxLag + ms);
}

// Frequency of a rendered stretch from its sign changes.
double MeasuredHz(const std::vector<int16_t>& samples, size_t from, size_t to, int rate) {
  int changes = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0) && samples[i] != 0 && samples[i - 1] != 0) {
      ++changes;
    }
  }
  return changes / 2.0 * rate / static_cast<double>(to - from);
}

TEST(SquareWave, TonesAtTheirFrequencyAndLengthWithoutClicks) {
  constexpr int kRate = 44100;
  SquareWave wave(kRate, 5000);
  wave.Add(1000, 1000 + 2425, 66);  // one clock tick
  wave.Add(5000, 5000 + 2425, 1572);
  std::vector<int16_t> out(10000);
  // Odd buffer sizes: the wave must not depend on where the buffers split.
  for (size_t at = 0; at < out.size(); at += 333) {
    wave.Render(std::span(out).subspan(at, std::min<size_t>(333, out.size() - at)));
  }
  EXPECT_EQ(out[999], 0);
  EXPECT_EQ(out[1000], 0);  // fades in from nothing
  EXPECT_EQ(out[3425], 0);  // and is over at its end
  EXPECT_NEAR(MeasuredHz(out, 1000, 3425, kRate), 66, 3);
  EXPECT_NEAR(MeasuredHz(out, 5000, 7425, kRate), 1572, 20);
  // No clicks: each tone swells from nothing and dies away to nothing over the ramp.
  const int ramp = wave.RampSamples();
  for (const size_t start : {size_t{1000}, size_t{5000}}) {
    const size_t end = start + 2425;
    for (int k = 0; k < ramp; ++k) {
      const int limit = 5000 * k / ramp + 1;
      EXPECT_LE(std::abs(int{out[start + k]}), limit) << start + k;
      EXPECT_LE(std::abs(int{out[end - 1 - k]}), limit) << end - 1 - k;
    }
  }
  int peak = 0;
  for (const int16_t sample : out) peak = std::max(peak, std::abs(int{sample}));
  EXPECT_EQ(peak, 5000);
  EXPECT_FALSE(wave.Sounding());
}

TEST(SquareWave, LateTonesKeepTheirLengthAndOrder) {
  SquareWave wave(44100, 5000);
  std::vector<int16_t> out(1000);
  wave.Render(out);           // 1000 samples already gone
  wave.Add(200, 700, 440);    // late: moved to 1000, still 500 long
  wave.Add(1200, 1400, 440);  // overlaps the moved one: follows it
  std::vector<int16_t> next(2000);
  wave.Render(next);
  auto sounding = [&](size_t i) { return next[i] != 0; };
  EXPECT_TRUE(sounding(10));
  EXPECT_TRUE(sounding(480));
  EXPECT_TRUE(sounding(510));  // the second, right after
  EXPECT_FALSE(sounding(720));
}

TEST(SquareWave, SilenceDropsLaterTonesAndFadesTheSoundingOne) {
  SquareWave wave(44100, 5000);
  wave.Add(0, 10000, 440);
  wave.Add(20000, 30000, 440);
  std::vector<int16_t> out(4000);
  wave.Render(out);
  wave.Silence(0);  // in the past: fade out from now
  std::vector<int16_t> next(30000);
  wave.Render(next);
  for (size_t i = static_cast<size_t>(wave.RampSamples()); i < next.size(); ++i) {
    ASSERT_EQ(next[i], 0) << i;
  }
  EXPECT_LE(std::abs(int{next[0]}), 5000);
  EXPECT_FALSE(wave.Sounding());
}

TEST(PictureFile, NamedByDateAndTimeNeverOverwriting) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("karvellon-picture-file-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
  const std::string first = PicturePath(folder.string(), when);
  EXPECT_EQ(first, (folder / "karvellon-2023-11-14-221320.png").string());
  std::ofstream(first).put('x');
  EXPECT_EQ(PicturePath(folder.string(), when),
            (folder / "karvellon-2023-11-14-221320-2.png").string());
  EXPECT_EQ(PicturePath("", when), "karvellon-2023-11-14-221320.png");

  // The pictures folder from the user's XDG folder list, $HOME expanded.
  std::filesystem::create_directories(folder / "home" / "Bilder");
  std::filesystem::create_directories(folder / "config");
  std::ofstream(folder / "config" / "user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", (folder / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(PicturesFolder(), (folder / "home" / "Bilder").string());
  std::filesystem::remove_all(folder / "home" / "Bilder");
  EXPECT_EQ(PicturesFolder(), "");  // named but missing: the current folder is used
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(folder);
}

// Where Print Screen saves, as the desktop looks for the pictures folder.
TEST(PictureFile, PicturesFolderAsTheDesktopFindsIt) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("karvellon-pictures-folder-test-" + std::to_string(::getpid()));
  const fs::path home = root / "home";
  struct Case {
    const char* what;
    const char* configHome;  // XDG_CONFIG_HOME below root, "" unset, or as given if relative
    const char* userDirs;    // the user-dirs.dirs file's text, nullptr for no file
    std::vector<const char*> folders;  // made below root
    const char* want;                  // below root, "" for the current folder
  };
  const Case cases[] = {
      {"$HOME expanded",
       "config",
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {"home/Bilder"},
       "home/Bilder"},
      {"~/.config without XDG_CONFIG_HOME",
       "",
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {"home/Bilder"},
       "home/Bilder"},
      {"a relative XDG_CONFIG_HOME does not count",
       "elsewhere",
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {"home/Bilder"},
       "home/Bilder"},
      {"the last setting counts",
       "config",
       "XDG_PICTURES_DIR=\"$HOME/Old\"\n  XDG_PICTURES_DIR=\"$HOME/New\"\n",
       {"home/Old", "home/New"},
       "home/New"},
      {"quotes and backslashes",
       "config",
       "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n",
       {"home/My \"Pics\""},
       "home/My \"Pics\""},
      {"a folder named but missing: ~/Pictures",
       "config",
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {"home/Pictures"},
       "home/Pictures"},
      {"a relative value is no folder",
       "config",
       "XDG_PICTURES_DIR=\"Bilder\"\n",
       {"home/Pictures"},
       "home/Pictures"},
      {"$HOMEX is not $HOME",
       "config",
       "XDG_PICTURES_DIR=\"$HOMEX\"\n",
       {"home/Pictures"},
       "home/Pictures"},
      {"a commented line", "config", "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"home/Bilder"}, ""},
      {"no file and no ~/Pictures: the current folder", "config", nullptr, {}, ""},
  };
  const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    fs::create_directories(home / ".config");
    for (const char* folder : c.folders) fs::create_directories(root / folder);
    fs::path config = home / ".config";
    if (*c.configHome == '\0') {
      unsetenv("XDG_CONFIG_HOME");
    } else if (std::string(c.configHome) == "elsewhere") {
      setenv("XDG_CONFIG_HOME", c.configHome, 1);
    } else {
      config = root / c.configHome;
      fs::create_directories(config);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    if (c.userDirs != nullptr) std::ofstream(config / "user-dirs.dirs") << c.userDirs;
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(PicturesFolder(), *c.want == '\0' ? std::string() : (root / c.want).string());
  }
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(root);
}

}  // namespace
}  // namespace karvellon
