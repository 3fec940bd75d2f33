// Encodes the 640 x 480 picture and the speaker's sound into a video file as they come, through
// FFmpeg's libraries: H.264 and AAC in MP4 and Matroska, VP9 and Opus in WebM. It holds one
// frame and a few packets, never the recording, so memory stays flat however long the run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace karvellon {

enum class VideoContainer { Mp4, WebM, Matroska };

// By the file name's extension (.mp4, .webm, .mkv, in any case); nothing for any other name.
std::optional<VideoContainer> VideoContainerFor(std::string_view path);

inline constexpr int kMinVideoScale = 1;
inline constexpr int kMaxVideoScale = 4;
inline constexpr int kMinVideoFps = 25;
inline constexpr int kMaxVideoFps = 60;

struct VideoSettings {
  VideoContainer container = VideoContainer::Mp4;
  int scale = 2;  // each screen pixel becomes scale x scale pixels of the video
  int fps = 30;
};

class VideoWriter {
 public:
  // The rate of the samples handed to AddSound.
  static constexpr int kInputSampleRate = 44100;
  // The rate the sound is resampled to for either codec.
  static constexpr int kCodecSampleRate = 48000;

  VideoWriter();
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Starts a video written through `fd` (sought and written from its start, never closed here).
  // `url` names the same file: the MP4 is read back through it at the end to move its index
  // to the front. Every call returns "" on success, else the reason; after a failure every
  // later call returns that first reason.
  std::string Open(int fd, const std::string& url, const VideoSettings& settings);
  // The next frame, shown for 1/fps s: 640 x 480 palette indices.
  std::string AddFrame(std::span<const uint8_t> pixels);
  // The frame before, once more.
  std::string RepeatFrame();
  // The sound goes on with these samples: mono, 16 bits, kInputSampleRate.
  std::string AddSound(std::span<const int16_t> samples);
  // The last sound, the encoders' delayed packets and the index. The file stays open.
  std::string Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace karvellon
