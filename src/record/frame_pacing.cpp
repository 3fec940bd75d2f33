/*
 * Turns looks at the screen into GIF frames of varying length and video frames at a fixed rate. A
 * GIF frame goes in with delay 0 and gets its length once a later picture or Finish ends it. Video
 * frames are written as soon as they are due.
 */
#include "record/frame_pacing.hpp"

#include <algorithm>
#include <vector>

namespace karvellon {

std::string GifFramePacer::Start(std::span<const uint8_t> pixels, Nanos now) {
  started_ = true;
  since_ = now;
  next_ = now + kFrameInterval;
  return gif_.AddFrame(pixels, 0);
}

std::string GifFramePacer::Look(std::span<const uint8_t> pixels, Nanos now) {
  if (!started_) return {};
  // since_ is itself on the grid, so counting from it keeps later boundaries there however late a
  // look comes.
  const Nanos boundary = now - (now - since_) % kFrameInterval;
  next_ = boundary + kFrameInterval;
  if (boundary <= since_ || gif_.Shows(pixels)) return {};
  if (std::string error = EndFrame(boundary); !error.empty()) return error;
  since_ = boundary;
  return gif_.AddFrame(pixels, 0);
}

std::string GifFramePacer::Finish(std::span<const uint8_t> pixels, Nanos end) {
  if (!started_) {
    // The run ended before the screen opened: the GIF still holds one picture, the screen as
    // it was.
    std::vector<uint8_t> picture(pixels.begin(), pixels.end());
    picture.resize(kScreenPixels);
    if (std::string error = Start(picture, 0); !error.empty()) return error;
  }
  return EndFrame(std::max(end, since_ + kNanosPerSecond));
}

std::string GifFramePacer::EndFrame(Nanos until) {
  const Nanos cs = kNanosPerSecond / 100;
  // From 1.005 s to 1.045 s is centisecond 100 to 104: a delay of 4, and the next frame counts
  // from 104.
  const Nanos start = since_ / cs;
  const Nanos end = std::max(until / cs, start + 1);
  return gif_.Extend(static_cast<int>(std::min<Nanos>(end - start, 65535)));
}

std::string VideoFramePacer::Look(std::span<const uint8_t> picture, Nanos now, VideoOutput& video) {
  while (FrameStart(frames_) <= now) {
    // At 60 fps with one frame written, a look at 50 ms repeats for frames 1 and 2 and draws frame
    // 3; frame 0 has nothing to repeat.
    const bool current = frames_ == 0 || FrameStart(frames_ + 1) > now;
    const std::string error = current ? video.AddFrame(picture) : video.RepeatFrame();
    ++frames_;
    if (!error.empty()) return error;
  }
  return {};
}

}  // namespace karvellon
