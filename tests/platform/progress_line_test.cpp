/*
 * Checks when the progress line is drawn, what it says and how it is wiped. The line writes to a
 * temporary file and reads a wall clock that the test moves by hand, so the timing is tested
 * without waiting.
 */
#include "platform/headless/progress_line.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace karvellon {
namespace {

using namespace std::chrono_literals;

// Takes the current position as the length, so the file must stand at its end when this is called.
std::string Written(std::FILE* file) {
  std::fflush(file);
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  return text;
}

TEST(ProgressLine, RewritesItselfAFewTimesASecondAndIsTakenOffAtTheEnd) {
  const struct {
    Nanos limit;
    const char* shown;
  } cases[] = {
      {0, "\r\033[Kkarvellon-capture: 2.5 s of virtual time recorded"},
      {10 * kNanosPerSecond,
       "\r\033[Kkarvellon-capture: 2.5 s of virtual time recorded, 25 % of --max-seconds"},
  };
  for (const auto& c : cases) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    auto wall = std::chrono::steady_clock::time_point{};
    // The clock is captured by reference, so adding to wall below moves the time the line sees.
    ProgressLine line(out, "karvellon-capture", c.limit, [&wall] { return wall; });
    line.Update(2'500'000'000);  // the first update is shown at once
    wall += 100ms;
    line.Update(3'000'000'000);  // too soon after it
    // 2.5 s of a 10 s limit makes 25 %; with a limit of 0 no share is shown.
    EXPECT_EQ(Written(out), c.shown);
    // C requires a repositioning between reading a stream and writing to it again.
    std::fseek(out, 0, SEEK_END);
    wall += 200ms;
    line.Update(3'000'000'000);
    EXPECT_NE(Written(out).find("3.0 s of virtual time"), std::string::npos);
    std::fseek(out, 0, SEEK_END);
    line.Clear();
    const std::string all = Written(out);
    EXPECT_EQ(all.substr(all.size() - 4), "\r\033[K");
    std::fclose(out);
  }
}

TEST(ProgressLine, SaysNothingWhenNeverUpdated) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressLine line(out, "karvellon-capture", 0);
    line.Clear();
  }
  EXPECT_EQ(Written(out), "");
  std::fclose(out);
}

}  // namespace
}  // namespace karvellon
