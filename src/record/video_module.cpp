#include "record/video_module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>

namespace karvellon {

namespace {

// Where the module lies: KARVELLON_VIDEO_MODULE from the folder of the running program, so
// that the build tree and an installed tree both find their own.
std::string ModulePath() {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  const std::filesystem::path program =
      length > 0 ? std::filesystem::path(std::string(self.data(), static_cast<size_t>(length)))
                 : std::filesystem::path("./program");
  return (program.parent_path() / KARVELLON_VIDEO_MODULE).lexically_normal().string();
}

}  // namespace

std::unique_ptr<VideoOutput> LoadVideoOutput(std::string& error) {
  // Loaded once and kept: the writers it makes run its code until the program ends.
  static const VideoModule* module = nullptr;
  static std::string failure;
  if (module == nullptr && failure.empty()) {
    const std::string path = ModulePath();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      failure = "the video module cannot be loaded: " +
                std::string(reason != nullptr ? reason : path.c_str());
    } else if (const auto* entry =
                   static_cast<const VideoModule*>(::dlsym(handle, kVideoModuleEntry));
               entry == nullptr) {
      failure = path + ": not a video module of this program";
    } else if (std::strcmp(entry->version, KARVELLON_VERSION) != 0) {
      failure =
          path + ": a video module of version " + entry->version + ", not " + KARVELLON_VERSION;
    } else {
      module = entry;
    }
  }
  if (module == nullptr) {
    error = failure;
    return nullptr;
  }
  return module->make();
}

}  // namespace karvellon
