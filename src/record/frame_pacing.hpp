// Which moments of virtual time make the recordings' frames. The host looks at the screen as
// time goes on and hands each look here; the GIF's frames start on a grid of 25 a second from the
// moment the screen opens, the video's on a grid of its own rate from time 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/screen.hpp"
#include "record/gif_writer.hpp"
#include "record/video_output.hpp"

namespace karvellon {

class GifFramePacer {
 public:
  static constexpr Nanos kFrameInterval = kNanosPerSecond / 25;

  explicit GifFramePacer(GifWriter& gif) : gif_(gif) {}

  // The screen opens at `now`: its picture is the first frame. Each call returns "" or the
  // writer's error, after which the GIF is lost and nothing more should be handed to it.
  std::string Start(std::span<const uint8_t> pixels, Nanos now);
  bool Started() const { return started_; }

  // A look at the screen at `now`, at least at every Next(): a picture that differs from the
  // frame shown starts a frame at the latest frame boundary; boundaries with the picture
  // unchanged just lengthen the frame shown.
  std::string Look(std::span<const uint8_t> pixels, Nanos now);
  Nanos Next() const { return next_; }

  // The run ended at `end` (a last Look is the caller's, while the screen is open): the last
  // frame lasts until then, and at least a second. `pixels` is the screen, the GIF's one
  // picture if the screen never opened.
  std::string Finish(std::span<const uint8_t> pixels, Nanos end);

 private:
  // The frame shown since since_ ends at `until`. Delays are whole centiseconds: each frame's
  // are counted from the grid of centiseconds, so that the rounding does not add up.
  std::string EndFrame(Nanos until);

  GifWriter& gif_;
  bool started_ = false;
  Nanos since_ = 0;  // when the frame shown began
  Nanos next_ = 0;   // the next frame boundary
};

class VideoFramePacer {
 public:
  explicit VideoFramePacer(int fps) : fps_(fps) {}

  // The first nanosecond of `frame`; the frame rate divides a second unevenly.
  Nanos FrameStart(int64_t frame) const { return (frame * kNanosPerSecond + fps_ - 1) / fps_; }
  // When the next frame starts.
  Nanos Next() const { return FrameStart(frames_); }

  // A look at the screen at `now`: every frame that started by then is written. Each shows the
  // screen as the first look at or after its start found it; a frame that began before the last
  // look, with no look of its own, repeats the picture before. Returns "" or the video's error.
  std::string Look(std::span<const uint8_t> picture, Nanos now, VideoOutput& video);

 private:
  int fps_;
  int64_t frames_ = 0;  // written: the next one starts at FrameStart(frames_)
};

}  // namespace karvellon
