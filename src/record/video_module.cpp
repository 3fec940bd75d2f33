#include "record/video_module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "record/memory_limit.hpp"
#include "record/module_file.hpp"

namespace karvellon {

namespace {

// The running program's own path, or "" where the system cannot tell it (no /proc).
std::string OwnPath() {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return {};
  return std::string(self.data(), static_cast<size_t>(length));
}

// Loaded once and kept: the writers it makes run its code until the program ends.
const VideoModule* loaded = nullptr;
std::string failure;

std::string Load() {
  const std::string self = OwnPath();
  const std::string path = VideoModulePath(self);
  if (std::string error = CheckVideoModule(path); !error.empty()) {
    // Without /proc the folder tried is the installed one this build was made for; say so.
    if (self.empty()) error += " (the program's own folder is unknown without /proc)";
    return error;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* said = ::dlerror();
    std::string reason = said != nullptr ? said : path;
    // The loader tells no reason when the libraries the module needs cannot be mapped; under
    // a limit of the address space, that limit is the likely one.
    if (reason.find("map") != std::string::npos && LimitedAddressSpace())
      reason += ": " + OutOfMemory();
    return "the video module cannot be loaded: " + reason;
  }
  const auto* entry = static_cast<const VideoModule*>(::dlsym(handle, kVideoModuleEntry));
  if (entry == nullptr || std::strcmp(entry->build, KARVELLON_VIDEO_MODULE_BUILD) != 0)
    return "the video module cannot be loaded: " + path + ": not a video module of this build";
  loaded = entry;
  return {};
}

}  // namespace

std::string VideoModulePath(std::string_view self) {
  if (self.empty() || self.front() != '/') return KARVELLON_INSTALLED_VIDEO_MODULE;
  const std::filesystem::path program(self);
  return (program.parent_path() / KARVELLON_VIDEO_MODULE).lexically_normal().string();
}

std::string CheckVideoModule(const std::string& path) {
  // Read before it is mapped: a file cut short would fault the process at its first missing
  // page, and a module of another build must not run even its constructors.
  const ModuleFile file = ReadModuleFile(path, kVideoModuleNoteOwner, kVideoModuleNoteType);
  const std::string prefix = "the video module cannot be loaded: " + path + ": ";
  if (!file.error.empty()) return prefix + file.error;
  if (!file.hasNote) return prefix + "not a video module of this program";
  if (file.note != KARVELLON_VIDEO_MODULE_BUILD)
    return prefix + "a video module of another build (" + file.note + "), not of this one (" +
           KARVELLON_VIDEO_MODULE_BUILD + ")";
  return {};
}

std::string LoadVideoModule() {
  if (loaded == nullptr && failure.empty()) failure = Load();
  return loaded != nullptr ? std::string() : failure;
}

std::unique_ptr<VideoOutput> LoadVideoOutput(std::string& error) {
  if (std::string failed = LoadVideoModule(); !failed.empty()) {
    error = std::move(failed);
    return nullptr;
  }
  return loaded->make();
}

}  // namespace karvellon
