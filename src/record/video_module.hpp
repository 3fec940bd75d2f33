// The video writer's module: a shared object installed beside the programs (in
// lib/karvellon/modules/ under their prefix), loaded the first time a run asks for a video,
// and the entry it offers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "record/video_output.hpp"

namespace karvellon {

// What the module exports under kVideoModuleEntry. `build` is the build id it was made with.
struct VideoModule {
  const char* build;
  std::unique_ptr<VideoOutput> (*make)();
};
inline constexpr const char* kVideoModuleEntry = "karvellon_video_module";

// The module's file carries its build id as an ELF note of this owner and type, read before
// the module is loaded: a module of another build is refused before any of its code runs.
inline constexpr std::string_view kVideoModuleNoteOwner = "KARVELLON";
inline constexpr uint32_t kVideoModuleNoteType = 1;

// Where the module lies for a program at `self` (its own path, absolute; empty when it cannot
// be known): beside it, or else in the installed module folder this build was made for. The
// current folder never decides it.
std::string VideoModulePath(std::string_view self);

// Why the module file at `path` must not be loaded (cut short or otherwise damaged, not a
// module, or one of another build), read from the file without running any of it; "" when it
// may be.
std::string CheckVideoModule(const std::string& path);

// Finds, checks and loads the module, once; "" when it is loaded, else the reason in one line.
// A run with a video calls this before it opens any output.
std::string LoadVideoModule();

// A new writer from the module (loading it first if need be); nothing when the module cannot
// be loaded, and then `error` says why in one line.
std::unique_ptr<VideoOutput> LoadVideoOutput(std::string& error);

}  // namespace karvellon
