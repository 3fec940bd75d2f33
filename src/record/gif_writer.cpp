#include "record/gif_writer.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/host.hpp"
#include "record/shown_text.hpp"

namespace karvellon {

namespace {

constexpr int kMaxDelay = 65535;  // the delay field is 16 bits of centiseconds

std::string GifError(const char* what, int code) {
  return std::string(what) + ": " + (GifErrorString(code) ? GifErrorString(code) : "GIF error");
}

// A rectangle of the picture, inclusive of left/top, exclusive of right/bottom.
struct Area {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

}  // namespace

struct GifWriter::State {
  AtomicFile file;
  GifFileType* gif = nullptr;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> shown;  // the picture after the last frame added

  // The last frame is held back until the next one arrives, so that an unchanged picture
  // can lengthen its delay instead of adding a frame.
  bool pending = false;
  Area area;
  std::vector<uint8_t> areaPixels;  // row-major, area.Width() x area.Height()
  int transparent = NO_TRANSPARENT_COLOR;
  int delay = 0;

  // The library's output: every byte goes through the file's checked writes.
  static int Output(GifFileType* gif, const GifByteType* bytes, int length) {
    AtomicFile& file = static_cast<State*>(gif->UserData)->file;
    file.Write(std::span(bytes, static_cast<size_t>(length)));
    return file.Error().empty() ? length : 0;
  }

  // The file's own reason when a write failed, else the library's.
  std::string Error(const char* what, int code) const {
    return file.Error().empty() ? ShownName(file.Path()) + ": " + GifError(what, code)
                                : file.Error();
  }

  std::string Flush() {
    if (!pending) return {};
    pending = false;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparent;
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension.size()),
                         extension.data()) == GIF_ERROR)
      return Error("cannot write frame control", gif->Error);
    if (EGifPutImageDesc(gif, area.left, area.top, area.Width(), area.Height(), false, nullptr) ==
        GIF_ERROR)
      return Error("cannot write frame", gif->Error);
    for (int row = 0; row < area.Height(); ++row) {
      GifPixelType* line = areaPixels.data() + static_cast<size_t>(row) * area.Width();
      if (EGifPutLine(gif, line, area.Width()) == GIF_ERROR)
        return Error("cannot write frame", gif->Error);
    }
    return {};
  }

  // Holds the part of `pixels` inside `changed` as the next frame. Pixels that did not change
  // become the transparent index when some palette entry is unused by the changed ones: long
  // runs of one index are what the encoder packs best.
  void Hold(std::span<const uint8_t> pixels, const Area& changed, bool useTransparency,
            int centiseconds) {
    area = changed;
    areaPixels.resize(static_cast<size_t>(area.Width()) * area.Height());
    std::array<bool, 16> used{};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const size_t at = static_cast<size_t>(y) * width + x;
        if (!useTransparency || pixels[at] != shown[at]) used[pixels[at] & 15] = true;
      }
    transparent = NO_TRANSPARENT_COLOR;
    if (useTransparency) {
      const auto unused = std::find(used.begin(), used.end(), false);
      if (unused != used.end()) transparent = static_cast<int>(unused - used.begin());
    }
    uint8_t* out = areaPixels.data();
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const size_t at = static_cast<size_t>(y) * width + x;
        const uint8_t value = pixels[at] & 15;
        *out++ = (transparent != NO_TRANSPARENT_COLOR && pixels[at] == shown[at])
                     ? static_cast<uint8_t>(transparent)
                     : value;
      }
    delay = centiseconds;
    pending = true;
  }

  // The smallest rectangle holding every pixel that differs from the picture shown.
  Area Changed(std::span<const uint8_t> pixels) const {
    Area box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
      const uint8_t* now = pixels.data() + static_cast<size_t>(y) * width;
      const uint8_t* before = shown.data() + static_cast<size_t>(y) * width;
      if (std::memcmp(now, before, static_cast<size_t>(width)) == 0) continue;
      int first = 0;
      while (now[first] == before[first]) ++first;
      int last = width - 1;
      while (now[last] == before[last]) --last;
      box.left = std::min(box.left, first);
      box.right = std::max(box.right, last + 1);
      box.top = std::min(box.top, y);
      box.bottom = y + 1;
    }
    return box;
  }
};

GifWriter::GifWriter() = default;

GifWriter::~GifWriter() {
  Abandon();
}

std::string GifWriter::Open(const std::string& path, int width, int height) {
  if (state_) return ShownName(path) + ": a GIF is open already";
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
    return ShownName(path) + ": bad GIF size";
  auto state = std::make_unique<State>();
  // Our own file rather than the library's, which would be readable by its owner alone and
  // would not be renamed into place.
  if (std::string error = state->file.Open(path); !error.empty()) return error;
  int error = 0;
  GifFileType* gif = EGifOpen(state.get(), &State::Output, &error);
  if (gif == nullptr) return ShownName(path) + ": " + GifError("cannot start GIF", error);
  state->gif = gif;
  state->width = width;
  state->height = height;
  state_ = std::move(state);

  std::array<GifColorType, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = {kDefaultPalette[i].r, kDefaultPalette[i].g, kDefaultPalette[i].b};
  ColorMapObject* palette = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  if (palette == nullptr) {
    Abandon();
    return ShownName(path) + ": out of memory";
  }
  EGifSetGifVersion(gif, true);
  const int described = EGifPutScreenDesc(gif, width, height, 4, 0, palette);
  GifFreeMapObject(palette);
  if (described == GIF_ERROR) {
    const std::string message = state_->Error("cannot write GIF header", gif->Error);
    Abandon();
    return message;
  }
  // Loop for ever.
  static constexpr GifByteType kApplication[] = "NETSCAPE2.0";
  static constexpr std::array<GifByteType, 3> kLoop{1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, kApplication) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, static_cast<int>(kLoop.size()), kLoop.data()) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    const std::string message = state_->Error("cannot write GIF header", gif->Error);
    Abandon();
    return message;
  }
  return {};
}

std::string GifWriter::AddFrame(std::span<const uint8_t> pixels, int centiseconds) {
  if (!state_) return "no GIF is open";
  State& s = *state_;
  if (pixels.size() != static_cast<size_t>(s.width) * s.height) return "frame of the wrong size";
  centiseconds = std::clamp(centiseconds, 0, kMaxDelay);

  if (s.shown.empty()) {
    s.shown.assign(pixels.begin(), pixels.end());
    s.Hold(pixels, Area{0, 0, s.width, s.height}, false, centiseconds);
    return {};
  }
  const Area changed = s.Changed(pixels);
  if (changed.Width() <= 0) {
    if (s.delay + centiseconds <= kMaxDelay) {
      s.delay += centiseconds;
      return {};
    }
    // The held frame cannot wait any longer: a one-pixel frame carries on the picture.
    if (std::string error = s.Flush(); !error.empty()) return error;
    s.Hold(pixels, Area{0, 0, 1, 1}, false, centiseconds);
    return {};
  }
  if (std::string error = s.Flush(); !error.empty()) return error;
  s.Hold(pixels, changed, true, centiseconds);
  s.shown.assign(pixels.begin(), pixels.end());
  return {};
}

std::string GifWriter::Finish() {
  if (!state_) return finished_.Error();
  std::string message = state_->Flush();
  int error = 0;
  if (EGifCloseFile(state_->gif, &error) == GIF_ERROR && message.empty())
    message = state_->Error("cannot finish GIF", error);
  state_->gif = nullptr;
  finished_ = std::move(state_->file);
  state_.reset();
  if (!message.empty()) {
    finished_.Fail(std::string_view(message));
    finished_.Discard();
    return message;
  }
  return finished_.Close();
}

std::string GifWriter::Commit() {
  if (std::string error = Finish(); !error.empty()) return error;
  return finished_.Commit();
}

std::string GifWriter::Close() {
  if (!state_ && !finished_.IsOpen() && finished_.Path().empty()) return {};
  return Commit();
}

void GifWriter::Abandon() {
  if (state_ && state_->gif != nullptr) {
    int error = 0;
    EGifCloseFile(state_->gif, &error);
  }
  state_.reset();
  finished_.Discard();
}

}  // namespace karvellon
