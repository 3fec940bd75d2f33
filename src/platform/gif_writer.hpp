// Writes an animated GIF of the 640 x 480 picture with the 16-colour palette, one frame at a
// time; a frame that changed only a small area is stored as that area alone.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace karvellon {

class GifWriter {
 public:
  GifWriter();
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Returns an empty string on success, else what went wrong.
  std::string Open(const std::string& path, int width, int height);
  // Adds a frame shown for `centiseconds`.
  std::string AddFrame(std::span<const uint8_t> pixels, int centiseconds);
  std::string Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace karvellon
