// What a video recording is asked for: its container (from the file's name), scale and frame
// rate. Known without the video module, so that options are checked before it is loaded.
#pragma once

#include <optional>
#include <string_view>

namespace karvellon {

enum class VideoContainer { Mp4, WebM, Matroska };

// By the file name's extension (.mp4, .webm, .mkv, in any case); nothing for any other name.
std::optional<VideoContainer> VideoContainerFor(std::string_view path);

inline constexpr int kMinVideoScale = 1;
inline constexpr int kMaxVideoScale = 4;
inline constexpr int kMinVideoFps = 24;
inline constexpr int kMaxVideoFps = 60;

struct VideoSettings {
  VideoContainer container = VideoContainer::Mp4;
  int scale = 2;  // each screen pixel becomes scale x scale pixels of the video
  int fps = 30;
};

}  // namespace karvellon
