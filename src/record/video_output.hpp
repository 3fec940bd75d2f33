// A video file being written, picture and sound together, as the recorder sees it. The writer
// itself, and FFmpeg with it, lies in a module of its own (video_module.hpp), so that a run
// without a video loads none of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "record/video_settings.hpp"

namespace karvellon {

class VideoOutput {
 public:
  // The rate of the samples handed to AddSound.
  static constexpr int kInputSampleRate = 44100;

  virtual ~VideoOutput() = default;

  // Starts a video written through `fd` (sought and written from its start, never closed here).
  // `url` names the same file: the MP4 is read back through it at the end to move its index
  // to the front. Every call returns "" on success, else the reason; after a failure every
  // later call returns that first reason.
  virtual std::string Open(int fd, const std::string& url, const VideoSettings& settings) = 0;
  // The next frame, shown for 1/fps s: 640 x 480 palette indices.
  virtual std::string AddFrame(std::span<const uint8_t> pixels) = 0;
  // The frame before, once more.
  virtual std::string RepeatFrame() = 0;
  // The sound goes on with these samples: mono, 16 bits, kInputSampleRate.
  virtual std::string AddSound(std::span<const int16_t> samples) = 0;
  // The last sound, the encoders' delayed packets and the index. The file stays open.
  virtual std::string Close() = 0;
};

}  // namespace karvellon
