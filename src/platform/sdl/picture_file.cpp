#include "platform/sdl/picture_file.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace karvellon {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: "$HOME/..." or an absolute path.
std::string FromUserDirs(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.rfind("$HOME", 0) == 0) value = Env("HOME") + value.substr(5);
    return value;
  }
  return {};
}

}  // namespace

std::string PicturesFolder() {
  if (std::string dir = Env("XDG_PICTURES_DIR"); IsFolder(dir)) return dir;
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() && !Env("HOME").empty()) config = Env("HOME") + "/.config";
  if (config.empty()) return {};
  std::string dir = FromUserDirs(config + "/user-dirs.dirs");
  return IsFolder(dir) ? dir : std::string();
}

std::string PicturePath(const std::string& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &local);
  const std::string stem =
      (folder.empty() ? std::string() : folder + "/") + "karvellon-" + stamp.data();
  std::string path = stem + ".png";
  std::error_code error;
  for (int n = 2; std::filesystem::exists(path, error); ++n) {
    path = stem + "-" + std::to_string(n) + ".png";
  }
  return path;
}

}  // namespace karvellon
