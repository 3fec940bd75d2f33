// The video writer's module: a shared object installed beside the programs (in
// lib/karvellon/modules/ under their prefix), loaded the first time a run asks for a video,
// and the entry it offers.
#pragma once

#include <memory>
#include <string>

#include "record/video_output.hpp"

namespace karvellon {

// What the module exports under kVideoModuleEntry. `version` is the program's own: a module
// from another build is refused rather than called.
struct VideoModule {
  const char* version;
  std::unique_ptr<VideoOutput> (*make)();
};
inline constexpr const char* kVideoModuleEntry = "karvellon_video_module";

// A new writer from the module; nothing when the module cannot be loaded, and then `error`
// says why in one line.
std::unique_ptr<VideoOutput> LoadVideoOutput(std::string& error);

}  // namespace karvellon
