/*
 * Chooses where a saved picture goes. PicturesFolder tries the desktop's configured folder, then
 * Pictures under HOME, and gives an empty string when neither is a directory. PicturePath then
 * turns that folder and a time into an unused file name; it creates nothing itself.
 */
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
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// A value of a user-dirs.dirs line: "$HOME/..." or an absolute path, in double quotes, with
// backslash escapes. Anything else is no folder (empty).
std::string UserDirsValue(std::string_view text, const std::string& home) {
  // The length check stops a single quote character from counting as both the opening and the
  // closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return {};
  text = text.substr(1, text.size() - 2);
  std::string value;
  for (size_t i = 0; i < text.size(); ++i) {
    // The character after a backslash is taken literally; a backslash at the very end stays.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    value += text[i];
  }
  constexpr std::string_view kHome = "$HOME";
  // With home /home/u, "$HOME/Art" becomes /home/u/Art, while "$HOMES/Art" is not expanded and
  // fails the absolute path test below.
  if (value.rfind(kHome, 0) == 0 && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    if (home.empty()) return {};
    value = home + value.substr(kHome.size());
  }
  return value.empty() || value.front() != '/' ? std::string() : value;
}

// XDG_PICTURES_DIR in a user-dirs.dirs file; as the file is shell, the last setting counts.
std::string FromUserDirs(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::string found;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) {
      rest.remove_suffix(1);
    }
    // A later malformed setting also replaces an earlier good one, leaving the result empty.
    if (rest.rfind(kKey, 0) == 0) found = UserDirsValue(rest.substr(kKey.size()), home);
  }
  return found;
}

}  // namespace

std::string PicturesFolder() {
  const std::string home = Env("HOME");
  // The configuration folder must be absolute to count, as for every desktop program.
  std::string config = Env("XDG_CONFIG_HOME");
  // A relative value is treated like an unset one.
  if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
  if (!config.empty()) {
    if (std::string dir = FromUserDirs(config + "/user-dirs.dirs", home); IsFolder(dir)) return dir;
  }
  if (!home.empty() && IsFolder(home + "/Pictures")) return home + "/Pictures";
  return {};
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
  // The stamp only resolves seconds, so a second picture within one gets "-2", the next "-3". If
  // the check itself fails, exists returns false and the loop ends.
  for (int n = 2; std::filesystem::exists(path, error); ++n) {
    path = stem + "-" + std::to_string(n) + ".png";
  }
  return path;
}

}  // namespace karvellon
