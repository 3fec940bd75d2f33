// Encodes the 640 x 480 picture and the speaker's sound into a video file as they come, through
// FFmpeg's libraries: H.264 and AAC in MP4 and Matroska, VP9 and Opus in WebM. It holds one
// frame and a few packets, never the recording, so memory stays flat however long the run.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "record/video_output.hpp"

namespace karvellon {

class VideoWriter final : public VideoOutput {
 public:
  // The rate the sound is resampled to for either codec.
  static constexpr int kCodecSampleRate = 48000;

  VideoWriter();
  ~VideoWriter() override;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  std::string Open(int fd, const std::string& url, const VideoSettings& settings) override;
  std::string AddFrame(std::span<const uint8_t> pixels) override;
  std::string RepeatFrame() override;
  std::string AddSound(std::span<const int16_t> samples) override;
  std::string Close() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace karvellon
