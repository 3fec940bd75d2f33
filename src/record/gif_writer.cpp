#include "record/gif_writer.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/host.hpp"
#include "record/changed_rects.hpp"
#include "record/gif_lzw.hpp"
#include "record/shown_text.hpp"

namespace karvellon {

namespace {

constexpr int kMaxDelay = 65535;  // the delay field is 16 bits of centiseconds

// The colours in the file's palette, those the show's frames draw most first: a frame's code
// starts at the fewest bits that name the entries its changed pixels use, and most frames then
// need only the first four or eight. In order, the number of the show's frames that draw each:
// blue 101, black 29, white 28, dark grey 26, light red 10, light blue 10, green 9 ...
constexpr std::array<uint8_t, 16> kColourAt{1, 0, 15, 8, 12, 9, 2, 14, 3, 10, 4, 5, 7, 11, 13, 6};

// Each colour's entry in the file's palette.
constexpr std::array<uint8_t, 16> EntriesOfColours() {
  std::array<uint8_t, 16> entry{};
  for (int i = 0; i < 16; ++i) entry[kColourAt[i]] = static_cast<uint8_t>(i);
  return entry;
}
constexpr std::array<uint8_t, 16> kEntryOf = EntriesOfColours();

// A held pixel's colour with this bit set changed in the frame: it keeps its colour. Without,
// it may also be the transparent index.
constexpr uint8_t kChangedPixel = 0x10;
// An unchanged pixel with this bit set lies between two changed ones on its row: inside a
// shape the frame draws, say, rather than around it.
constexpr uint8_t kBetweenChanges = 0x20;

// How an unchanged pixel that may be transparent is written.
enum class FreePixel {
  kTransparentFirst,  // transparent, or its own colour where only that extends the string
  kOwnFirst,          // the other way round
  kTransparent,       // transparent only
};

std::string GifError(const char* what, int code) {
  return std::string(what) + ": " + (GifErrorString(code) ? GifErrorString(code) : "GIF error");
}

}  // namespace

struct GifWriter::State {
  AtomicFile file;
  GifFileType* gif = nullptr;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> shown;  // the picture after the last frame added
  GifLzw lzw;
  GifLzw sideLzw;               // the second of two codes made side by side
  std::vector<uint8_t> blocks;  // the held frame's code, once encoded
  std::vector<uint8_t> other;   // another way to encode it

  // The last frame is held back until the next one arrives, so that an unchanged picture
  // can lengthen its delay instead of adding a frame.
  bool pending = false;
  PictureRect area;
  // Row-major, area.w x area.h: each pixel's colour, kChangedPixel on those that changed,
  // kBetweenChanges on the unchanged ones between them on a row.
  std::vector<uint8_t> areaPixels;
  int transparent = NO_TRANSPARENT_COLOR;
  bool anyBetween = false;  // whether some pixel is marked kBetweenChanges
  int codeSize = 4;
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
    // The image itself is written here rather than by the library, whose encoder knows
    // neither free pixels nor a code size smaller than the palette's: a descriptor, then the
    // code size, the code and a zero length.
    // Unchanged pixels as transparent as they can be suits a frame of a few changes, as their
    // own colours where they can be suits one whose changes paint over an area of one colour
    // with that colour, and a frame that draws shapes over what was there may pack best with
    // their insides as they are and all around them transparent. The first two are made side
    // by side and the shorter kept; the third, only for a frame with such insides where the
    // second lost, stops as soon as it is no shorter than the first.
    if (transparent == NO_TRANSPARENT_COLOR) {
      lzw.Encode(areaPixels, codeSize,
                 Choices(FreePixel::kTransparentFirst, FreePixel::kTransparentFirst), blocks);
    } else {
      GifLzw::EncodeTogether(areaPixels, codeSize, lzw,
                             Choices(FreePixel::kTransparentFirst, FreePixel::kTransparentFirst),
                             blocks, sideLzw, Choices(FreePixel::kOwnFirst, FreePixel::kOwnFirst),
                             other);
      if (other.size() < blocks.size())
        blocks.swap(other);
      else if (anyBetween && lzw.Encode(areaPixels, codeSize,
                                        Choices(FreePixel::kOwnFirst, FreePixel::kTransparent),
                                        other, blocks.size()))
        blocks.swap(other);
    }
    const auto low = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    const auto high = [](int v) { return static_cast<uint8_t>(v >> 8); };
    const std::array<uint8_t, 11> descriptor{0x2C,
                                             low(area.x),
                                             high(area.x),
                                             low(area.y),
                                             high(area.y),
                                             low(area.w),
                                             high(area.w),
                                             low(area.h),
                                             high(area.h),
                                             0,  // no palette of its own, not interlaced
                                             static_cast<uint8_t>(codeSize)};
    file.Write(descriptor);
    file.Write(blocks);
    file.Write(std::array<uint8_t, 1>{0});
    if (!file.Error().empty()) return file.Error();
    return {};
  }

  // What each held pixel may be written as: a changed one, or any without transparency, as
  // its colour's entry; an unchanged one as `between` says for those between changes on their
  // row and `around` for the others, unless its entry is beyond what the code size can name,
  // when it is the transparent index.
  GifChoices Choices(FreePixel between, FreePixel around) const {
    GifChoices choices;
    for (int pixel = 0; pixel < 64; ++pixel) {
      const uint8_t own = kEntryOf[pixel & 15];
      const auto clear = static_cast<uint8_t>(transparent);
      const FreePixel way = (pixel & kBetweenChanges) != 0 ? between : around;
      uint8_t& first = choices.first[pixel];
      uint8_t& second = choices.second[pixel];
      if (transparent == NO_TRANSPARENT_COLOR || (pixel & kChangedPixel) != 0) {
        first = second = own;
      } else if (own >= (1 << codeSize) || way == FreePixel::kTransparent) {
        first = second = clear;
      } else if (way == FreePixel::kOwnFirst) {
        first = own;
        second = clear;
      } else {
        first = clear;
        second = own;
      }
    }
    return choices;
  }

  // Holds the part of `pixels` inside `bounds` as the next frame, against the picture shown so
  // far. With `changed` (the rectangles that changed, inside `bounds`) the pixels that did not
  // change are free to be the transparent index, when some palette entry is unused by the
  // changed ones; without, every pixel keeps its colour.
  void Hold(std::span<const uint8_t> pixels, const PictureRect& bounds,
            std::span<const PictureRect> changed, int centiseconds) {
    area = bounds;
    areaPixels.resize(static_cast<size_t>(area.w) * area.h);
    const auto at = [&](int x, int y) { return static_cast<size_t>(y) * width + x; };
    const auto held = [&](int x, int y) {
      return areaPixels.data() + static_cast<size_t>(y - area.y) * area.w + (x - area.x);
    };
    // Each pixel's colour, eight at a time.
    constexpr uint64_t kColourBits = 0x0F0F0F0F0F0F0F0Full;
    for (int y = area.y; y < area.y + area.h; ++y) {
      const uint8_t* in = pixels.data() + at(area.x, y);
      uint8_t* out = held(area.x, y);
      int x = 0;
      for (; x + 8 <= area.w; x += 8) {
        uint64_t eight = 0;
        std::memcpy(&eight, in + x, 8);
        eight &= kColourBits;
        std::memcpy(out + x, &eight, 8);
      }
      for (; x < area.w; ++x) out[x] = in[x] & 15;
    }
    // The changed pixels, marked, and the palette entries they use: only those inside the
    // changed rectangles can be.
    // Eight pixels that are all as shown are passed over at once. Each row's first and last
    // changed pixel are noted, and the unchanged ones between them marked.
    std::array<bool, 16> used{};
    anyBetween = false;
    int firstChange = 0;
    int lastChange = 0;
    const auto mark = [&](const uint8_t* now, const uint8_t* before, uint8_t* out, int from,
                          int to) {
      for (int x = from; x < to; ++x)
        if (now[x] != before[x]) {
          used[kEntryOf[out[x]]] = true;
          out[x] |= kChangedPixel;
          firstChange = std::min(firstChange, x);
          lastChange = x;
        }
    };
    for (const PictureRect& rect : changed)
      for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const uint8_t* now = pixels.data() + at(rect.x, y);
        const uint8_t* before = shown.data() + at(rect.x, y);
        uint8_t* out = held(rect.x, y);
        firstChange = rect.w;
        lastChange = -1;
        int x = 0;
        for (; x + 8 <= rect.w; x += 8) {
          uint64_t a = 0;
          uint64_t b = 0;
          std::memcpy(&a, now + x, 8);
          std::memcpy(&b, before + x, 8);
          if (a != b) mark(now, before, out, x, x + 8);
        }
        mark(now, before, out, x, rect.w);
        // Eight at a time: the bit above kChangedPixel set wherever that is not.
        constexpr uint64_t kChangedBits = 0x1010101010101010ull;
        static_assert(kBetweenChanges == kChangedPixel << 1);
        uint64_t unchanged = 0;
        for (x = firstChange + 1; x + 8 <= lastChange; x += 8) {
          uint64_t eight = 0;
          std::memcpy(&eight, out + x, 8);
          const uint64_t free = ~eight & kChangedBits;
          eight |= free << 1;
          unchanged |= free;
          std::memcpy(out + x, &eight, 8);
        }
        for (; x < lastChange; ++x)
          if ((out[x] & kChangedPixel) == 0) {
            out[x] |= kBetweenChanges;
            unchanged = 1;
          }
        anyBetween = anyBetween || unchanged != 0;
      }
    // The transparent index: the lowest entry no changed pixel uses, which keeps the code size
    // as small as the changed pixels allow.
    transparent = NO_TRANSPARENT_COLOR;
    if (!changed.empty()) {
      const auto unused = std::find(used.begin(), used.end(), false);
      if (unused != used.end()) transparent = static_cast<int>(unused - used.begin());
    }
    int largest = 0;
    if (transparent == NO_TRANSPARENT_COLOR) {
      // Every pixel keeps its colour: the code must hold all of them.
      for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x)
          largest = std::max(largest, int{kEntryOf[pixels[at(x, y)] & 15]});
    } else {
      for (int i = 0; i < 16; ++i)
        if (used[i]) largest = i;
      largest = std::max(largest, transparent);
    }
    codeSize = GifLzw::CodeSize(largest);
    delay = centiseconds;
    pending = true;
  }

  // The held frame lasts `centiseconds` (at most kMaxDelay) longer. One that cannot wait that
  // long goes out, and a one-pixel frame carries on the picture.
  std::string Extend(int centiseconds) {
    if (delay + centiseconds <= kMaxDelay) {
      delay += centiseconds;
      return {};
    }
    if (std::string error = Flush(); !error.empty()) return error;
    Hold(shown, PictureRect{0, 0, 1, 1}, {}, centiseconds);
    return {};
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
    colours[i] = {kDefaultPalette[kColourAt[i]].r, kDefaultPalette[kColourAt[i]].g,
                  kDefaultPalette[kColourAt[i]].b};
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
    s.Hold(pixels, PictureRect{0, 0, s.width, s.height}, {}, centiseconds);
    return {};
  }
  const std::vector<PictureRect> changed = ChangedRects(pixels, s.shown, s.width, s.height);
  if (changed.empty()) return s.Extend(centiseconds);
  if (std::string error = s.Flush(); !error.empty()) return error;
  s.Hold(pixels, Bounds(changed), changed, centiseconds);
  // The picture shown takes on the changed rows alone: nothing else differs.
  for (const PictureRect& rect : changed)
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
      const size_t at = static_cast<size_t>(y) * s.width + rect.x;
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), rect.w, s.shown.begin() + at);
    }
  return {};
}

std::string GifWriter::Extend(int centiseconds) {
  if (!state_) return "no GIF is open";
  if (!state_->pending) return "no frame to extend";
  return state_->Extend(std::clamp(centiseconds, 0, kMaxDelay));
}

bool GifWriter::Shows(std::span<const uint8_t> pixels) const {
  return state_ && !state_->shown.empty() && pixels.size() == state_->shown.size() &&
         std::memcmp(pixels.data(), state_->shown.data(), pixels.size()) == 0;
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
