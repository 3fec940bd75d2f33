/*
 * Rewrites one terminal line in place to show how far the recording has come, at most once per
 * interval of the given clock, and erases it on request.
 */
#include "platform/headless/progress_line.hpp"

#include <algorithm>

namespace karvellon {

namespace {

// Often enough to look alive, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kInterval{250};

}  // namespace

ProgressLine::ProgressLine(std::FILE* out, std::string program, Nanos limit, Clock clock)
    : out_(out), program_(std::move(program)), limit_(limit), clock_(std::move(clock)) {}

void ProgressLine::Update(Nanos now) {
  const auto wall = clock_();
  // The first call, and the first after Clear, draws at once because shown_ is false.
  if (shown_ && wall - last_ < kInterval) return;
  last_ = wall;
  shown_ = true;
  const double seconds = static_cast<double>(now) / kNanosPerSecond;
  if (limit_ > 0) {
    // Capped because virtual time may pass the limit: 10.4 s of 10 s shows 100, not 104.
    const double share = std::min(100.0, 100.0 * static_cast<double>(now) / limit_);
    std::fprintf(out_, "\r\033[K%s: %.1f s of virtual time recorded, %.0f %% of --max-seconds",
                 program_.c_str(), seconds, share);
  } else {
    std::fprintf(out_, "\r\033[K%s: %.1f s of virtual time recorded", program_.c_str(), seconds);
  }
  // The line has no newline, so a line-buffered stream would hold it back without this flush.
  std::fflush(out_);
}

void ProgressLine::Clear() {
  if (!shown_) return;
  shown_ = false;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
}

}  // namespace karvellon
