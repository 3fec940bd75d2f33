// The flood paint on arbitrary small pictures against the paint as it was first written, one
// queue entry per row: the picture it leaves, the time it charges, and the pictures a viewer
// sees between runs must be the reference's, at whichever instruction-set level runs.
//
// Input: a header of 11 bytes, then the region's pixels, two bits each:
//   0 flags: bit 0 paint in the border's colour; bit 1 an outline of border round the region;
//            bits 2-3 how the viewer watches: 0 not at all, 1 at every charge (the order of
//            runs is checked on the region's box, with the outline), 2 once, partway through;
//            bits 4-7 all set: an open screen round a region without outline, else a border
//            kMargin pixels out (a paint of the whole screen takes most of a run's time)
//   1-2 the region's left column and top row (wrapped to the screen; the region is clipped)
//   3-4 its width (1 to 100) and height (1 to 80)
//   5-6 the seed's column and row within the region
//   7 the paint colour and 8 the border colour (low four bits each)
//   9 the pixel changed before the third paint, whose row is painted before the fourth, and
//     the partway point
//   10 the paint colour of each paint, two bits a paint from the lowest: 0 as given, 1 the
//      border's colour, 2 a fourth colour, 3 the other colour of the picture (the border stays)
// Pixels: 0 open, 1 border, 2 the paint colour, 3 another colour. Pixels the input does not
// give are open; outside the region (and its outline) the screen is open up to the far border,
// if any.
//
// Each input paints four times on one surface: the picture, the same picture again, the
// picture with one pixel changed (open to the paint colour to border to open), and the
// picture with one row's open pixels in the paint colour; the picture is drawn in the colours
// given, and each paint takes its own.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "core/host.hpp"
#include "machine/clock.hpp"
#include "machine/costs.hpp"
#include "machine/surface.hpp"
// The reference and the checks below outside the fuzzer's coverage: they check rather than are
// checked, and the compare hooks on every pixel would make them most of a run's time.
#if defined(__clang__)
#define KARVELLON_REFERENCE_CODE __attribute__((no_sanitize("coverage")))
#endif
#include "support/reference_paint.hpp"

namespace {

using namespace karvellon;
using karvellon::testing::BoxDigest;
using karvellon::testing::ReferencePaint;

void Check(bool condition) {
  if (!condition) std::abort();
}

enum class Watch { kNone, kEveryCharge, kOnce };

// The viewer: the picture's digest over a box at every charge, or the whole picture once.
class Viewer : public Host {
 public:
  void Attach(std::span<const uint8_t> pixels, KeyboardHandler&) override { pixels_ = pixels; }
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  void PlayTone(const Tone&) override {}
  void Silence(Nanos) override {}
  // Between paints it looks at every charge without keeping anything, so that the clock asks
  // again as soon as a paint begins.
  Nanos Sync(Nanos now) override {
    if (!watching) return now + 1;
    if (watch == Watch::kEveryCharge) {
      seen.push_back(BoxDigest(pixels_, box));
      return now + 1;
    }
    if (now < at) return at;
    if (once.empty()) once.assign(pixels_.begin(), pixels_.end());
    return now + 1;
  }

  Watch watch = Watch::kNone;
  bool watching = false;
  std::array<int, 4> box{};
  std::vector<uint64_t> seen;
  Nanos at = std::numeric_limits<Nanos>::max();
  std::vector<uint8_t> once;

 private:
  std::span<const uint8_t> pixels_;
};

// Whether each pixel of `seen` is that of `before` or of `after`.
KARVELLON_REFERENCE_CODE bool OnlyBeforeOrAfter(const uint8_t* seen, const uint8_t* before,
                                                const uint8_t* after, size_t size) {
  bool all = true;
  for (size_t i = 0; i < size; ++i) all &= seen[i] == before[i] || seen[i] == after[i];
  return all;
}

struct NoKeys : KeyboardHandler {
  void HandleKeyPress(const KeyPress&) override {}
};

// One surface, one reference and one copy of the picture for every input (new ones each run
// would cost more than most paints): the clock is set anew, and each round clears the rows the
// round before it may have drawn or painted on.
struct World {
  Viewer viewer;
  VirtualClock clock;
  DrawingSurface surface{clock};
  NoKeys keys;
  ReferencePaint reference;
  std::vector<uint8_t> before;
  int dirtyTop = 0, dirtyBottom = -1;  // rows that may hold more than the open colour 0
  World() {
    viewer.Attach(surface.Pixels(), keys);
    surface.EnterGraphicsMode();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 11;
  if (size < kHeader) return 0;
  const bool paintInBorder = (data[0] & 1) != 0;
  const bool outline = (data[0] & 2) != 0;
  const bool openScreen = !outline && (data[0] >> 4) == 15;
  const auto watch = static_cast<Watch>(std::min((data[0] >> 2) & 3, 2));
  const int left = data[1] * kScreenWidth / 256;
  const int top = data[2] * kScreenHeight / 256;
  const int right = std::min(left + data[3] % 100, kScreenWidth - 1);
  const int bottom = std::min(top + data[4] % 80, kScreenHeight - 1);
  const int seedX = left + data[5] % (right - left + 1);
  const int seedY = top + data[6] % (bottom - top + 1);
  const uint8_t border = data[8] & 15;
  const uint8_t paint = paintInBorder ? border : data[7] & 15;
  const uint8_t other = static_cast<uint8_t>((std::max(paint, border) + 1) & 15);
  const uint8_t fourth = static_cast<uint8_t>((std::max(paint, border) + 2) & 15);
  const std::span<const uint8_t> pixels(data + kHeader, size - kHeader);

  constexpr int kMargin = 24;

  // The box the paint can reach when outlined (the outline may be cut by the screen's edges).
  const std::array<int, 4> box{std::max(left - 1, 0), std::max(top - 1, 0),
                               std::min(right + 1, kScreenWidth - 1),
                               std::min(bottom + 1, kScreenHeight - 1)};
  // Checking the order of runs means a digest at every charge: only for outlined regions.
  const Watch watching = watch == Watch::kEveryCharge && !outline ? Watch::kNone : watch;

  static World world;
  Viewer& viewer = world.viewer;
  DrawingSurface& surface = world.surface;
  VirtualClock& clock = world.clock;
  clock = VirtualClock(watching == Watch::kNone ? nullptr : &viewer);
  viewer.watch = watching;
  viewer.watching = false;
  viewer.box = box;
  auto put = [&](int x, int y, int length, uint8_t colour) {
    surface.FillBox(Point{static_cast<int16_t>(x), static_cast<int16_t>(y)},
                    Point{static_cast<int16_t>(x + length - 1), static_cast<int16_t>(y)}, colour);
  };
  enum class Change { kNone, kPixel, kRowPainted };
  auto draw = [&](Change change) {
    if (!outline && !openScreen) {
      surface.DrawBox(
          Point{static_cast<int16_t>(left - kMargin), static_cast<int16_t>(top - kMargin)},
          Point{static_cast<int16_t>(right + kMargin), static_cast<int16_t>(bottom + kMargin)},
          border);
    }
    if (outline)
      surface.DrawBox(Point{static_cast<int16_t>(box[0]), static_cast<int16_t>(box[1])},
                      Point{static_cast<int16_t>(box[2]), static_cast<int16_t>(box[3])}, border);
    size_t i = 0;
    auto colourAt = [&](size_t at) {
      const unsigned code = at / 4 < pixels.size() ? (pixels[at / 4] >> (2 * (at % 4))) & 3 : 0;
      return code == 0 ? uint8_t{0} : code == 1 ? border : code == 2 ? paint : other;
    };
    for (int y = top; y <= bottom; ++y) {
      // Each row in runs of one colour.
      for (int x = left; x <= right;) {
        const uint8_t colour = colourAt(i);
        int length = 1;
        while (x + length <= right && colourAt(i + length) == colour) ++length;
        put(x, y, length, colour);
        x += length;
        i += length;
      }
    }
    const int x = left + data[9] % (right - left + 1);
    const int y = top + data[9] / 16 % (bottom - top + 1);
    const uint8_t open = border == 0 ? other : 0;
    if (change == Change::kPixel) {
      const uint8_t now = surface.At(x, y);
      put(x, y, 1, now == border ? open : now == paint ? border : paint);
    }
    if (change == Change::kRowPainted)
      for (int column = left; column <= right; ++column)
        if (surface.At(column, y) != border) put(column, y, 1, paint);
  };

  int round = 0;
  for (const Change change : {Change::kNone, Change::kNone, Change::kPixel, Change::kRowPainted}) {
    // Back to an open screen, then the picture (the rounds share the surface and its paint).
    if (world.dirtyTop <= world.dirtyBottom)
      surface.FillBox(Point{0, static_cast<int16_t>(world.dirtyTop)},
                      Point{kScreenWidth - 1, static_cast<int16_t>(world.dirtyBottom)}, 0);
    draw(change);
    uint8_t roundPaint = paint;
    const uint8_t roundBorder = border;
    switch ((data[10] >> (2 * round++)) & 3) {
      case 1:
        roundPaint = border;
        break;
      case 2:
        roundPaint = fourth;
        break;
      case 3:
        roundPaint = other;
        break;
    }
    // The rows the paint can reach: within the outline, the far border or the whole screen.
    const int reach = openScreen ? kScreenHeight : outline ? 1 : kMargin;
    world.dirtyTop = std::max(top - reach, 0);
    world.dirtyBottom = std::min(bottom + reach, kScreenHeight - 1);
    const size_t reachFirst = static_cast<size_t>(world.dirtyTop) * kScreenWidth;
    const size_t reachEnd = static_cast<size_t>(world.dirtyBottom + 1) * kScreenWidth;
    // The picture before the paint is kept only for the viewer who looks partway.
    std::vector<uint8_t>& before = world.before;
    if (watching == Watch::kOnce) before.assign(surface.Pixels().begin(), surface.Pixels().end());
    ReferencePaint& reference = world.reference;
    reference.Reset(surface.Pixels());
    std::vector<uint64_t> runs;
    if (watching == Watch::kEveryCharge)
      runs = reference.Paint(seedX, seedY, roundPaint, roundBorder, box[0], box[1], box[2], box[3]);
    else
      reference.Paint(seedX, seedY, roundPaint, roundBorder);
    viewer.seen.clear();
    viewer.once.clear();
    // The viewer's next look is set by a charge of one nanosecond before the paint: at every
    // charge from the paint's first, or once, partway through it.
    viewer.at = clock.Now() + 1 + (reference.Written() * data[9] / 256 + 1) * kCosts.pixel;
    viewer.watching = watching == Watch::kOnce;
    clock.Charge(1);
    viewer.watching = true;
    const Nanos start = clock.Now();
    surface.FloodPaint(Point{static_cast<int16_t>(seedX), static_cast<int16_t>(seedY)}, roundPaint,
                       roundBorder);
    viewer.watching = false;

    Check(
        std::equal(surface.Pixels().begin(), surface.Pixels().end(), reference.Picture().begin()));
    Check(clock.Now() - start == reference.Written() * kCosts.pixel);
    if (watching == Watch::kEveryCharge) Check(viewer.seen == runs);
    if (watching == Watch::kOnce && !viewer.once.empty()) {
      // Partway through, every pixel shows either what it was or what it becomes.
      // (Outside the rows the paint can reach, the final picture's check covers it.)
      Check(OnlyBeforeOrAfter(viewer.once.data() + reachFirst, before.data() + reachFirst,
                              reference.Picture().data() + reachFirst, reachEnd - reachFirst));
    }
  }
  return 0;
}
