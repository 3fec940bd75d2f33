// Writes an animated GIF of the 640 x 480 picture (or any picture of the 16 colours) with the
// 16-colour palette, one frame at a time: a frame holds only the rectangle around what changed,
// and inside it the pixels that did not change may be transparent where that packs smaller. The
// file is written whole or not at all: only Close (or Commit) puts it in place, and a writer
// dropped before that leaves nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "record/atomic_file.hpp"

namespace karvellon {

class GifWriter {
 public:
  GifWriter();
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Each returns an empty string on success, else "PATH: what went wrong".
  std::string Open(const std::string& path, int width, int height);
  // Adds a frame shown for `centiseconds`.
  std::string AddFrame(std::span<const uint8_t> pixels, int centiseconds);
  // The last frame added is shown `centiseconds` longer.
  std::string Extend(int centiseconds);
  // Whether `pixels` is the picture the frames so far show.
  bool Shows(std::span<const uint8_t> pixels) const;
  // Ends the GIF and closes its file, still under its temporary name; Commit renames it.
  std::string Finish();
  std::string Commit();
  // Finish and Commit.
  std::string Close();
  // Drops the file.
  void Abandon();

 private:
  struct State;
  std::unique_ptr<State> state_;
  AtomicFile finished_;
};

}  // namespace karvellon
