/*
 * Picks the video container from a path's extension, compared in lower case.
 */
#include "record/video_settings.hpp"

#include <cctype>
#include <string>

namespace karvellon {

std::optional<VideoContainer> VideoContainerFor(std::string_view path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "runs.mp4/take" has no extension, while
  // "a.b/take.MP4" gives "mp4".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "mp4") return VideoContainer::Mp4;
  if (extension == "webm") return VideoContainer::WebM;
  if (extension == "mkv") return VideoContainer::Matroska;
  return std::nullopt;
}

}  // namespace karvellon
