/*
 * Turns a draw request or an indexed picture into scaled output: a still PNG or an animated GIF.
 * An animation runs the draw twice, first to count its steps and then to capture frames at step
 * numbers spread evenly over that count. Both runs report through observers passed to RunDraw,
 * whose Seen returns the next step of interest. Errors travel as strings, empty for success.
 */
#include "draw/draw_export.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/host.hpp"
#include "record/gif_writer.hpp"
#include "record/png_writer.hpp"

namespace karvellon {
namespace {

// The picture scaled into `out`; at 1x a plain copy.
void Scale(std::span<const uint8_t> pixels, int factor, std::vector<uint8_t>& out) {
  factor = std::clamp(factor, 1, kLargestExportFactor);
  const size_t width = static_cast<size_t>(kScreenWidth) * factor;
  // One byte per pixel; the source must hold at least kScreenWidth * kScreenHeight bytes, which is
  // not checked here.
  out.resize(width * kScreenHeight * factor);
  if (factor == 1) {
    std::memcpy(out.data(), pixels.data(), out.size());
    return;
  }
  for (size_t y = 0; y < static_cast<size_t>(kScreenHeight); ++y) {
    uint8_t* row = out.data() + y * factor * width;
    const uint8_t* from = pixels.data() + y * kScreenWidth;
    for (size_t x = 0; x < static_cast<size_t>(kScreenWidth); ++x) {
      for (int k = 0; k < factor; ++k) row[x * factor + k] = from[x];
    }
    // Only the first row of each block is widened pixel by pixel; at factor 3 it is then copied
    // into the two rows below it.
    for (int copy = 1; copy < factor; ++copy) std::memcpy(row + copy * width, row, width);
  }
}

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Takes the frames at their steps as the run passes them.
class FrameTaker final : public DrawObserver {
 public:
  FrameTaker(std::vector<uint64_t> steps,
             const std::function<void(uint64_t, std::span<const uint8_t>)>& frame)
      : steps_(std::move(steps)), frame_(frame) {
    // Needs a non-empty list, which AnimationSteps gives even for zero steps.
    steps_.pop_back();  // the finished picture: the caller's
  }
  uint64_t Seen(const DrawMoment& moment) override {
    // One moment may pass several wanted steps; each then gets its own frame from the same pixels,
    // so the frame count holds.
    while (next_ < steps_.size() && steps_[next_] <= moment.steps) {
      frame_(steps_[next_], moment.pixels);
      ++next_;
    }
    return next_ < steps_.size() ? steps_[next_] : kNever;
  }

 private:
  std::vector<uint64_t> steps_;
  size_t next_ = 0;
  // Held by reference, so the callback must outlive the run.
  const std::function<void(uint64_t, std::span<const uint8_t>)>& frame_;
};

// Tells the share of the work done while the steps are counted.
class WorkWatcher final : public DrawObserver {
 public:
  WorkWatcher(uint64_t limit, const std::function<void(double)>& progress)
      : limit_(limit), progress_(progress) {}
  uint64_t Seen(const DrawMoment& moment) override {
    if (progress_) progress_(std::min(1.0, static_cast<double>(moment.work) / limit_));
    return moment.steps + kStride;
  }

 private:
  static constexpr uint64_t kStride = 4096;
  uint64_t limit_;
  const std::function<void(double)>& progress_;
};

struct WriteFailed {
  std::string message;
};

}  // namespace

std::vector<uint8_t> ScaledPicture(std::span<const uint8_t> pixels, int factor) {
  std::vector<uint8_t> out;
  Scale(pixels, factor, out);
  return out;
}

std::string WriteScaledPng(const std::string& path, std::span<const uint8_t> pixels, int factor) {
  // Clamped here as well as in Scale, so the dimensions given to the writer match the buffer.
  factor = std::clamp(factor, 1, kLargestExportFactor);
  if (factor == 1) return WriteIndexedPng(path, pixels, kScreenWidth, kScreenHeight);
  return WriteIndexedPng(path, ScaledPicture(pixels, factor), kScreenWidth * factor,
                         kScreenHeight * factor);
}

// Frames never outnumber steps, so the steps strictly increase. With 10 steps and at most 4 frames
// the result is 3, 5, 8, 10.
std::vector<uint64_t> AnimationSteps(uint64_t totalSteps, size_t most) {
  if (totalSteps == 0 || most == 0) return {0};
  const uint64_t frames = std::min<uint64_t>(totalSteps, most);
  std::vector<uint64_t> steps;
  steps.reserve(frames);
  // Frame k (from 1) shows step ceil(k * total / frames): the last one is the total.
  for (uint64_t k = 1; k <= frames; ++k) {
    // Quotient and remainder are multiplied separately because k * totalSteps could overflow for a
    // large total.
    const uint64_t whole = totalSteps / frames * k;
    const uint64_t part = (totalSteps % frames * k + frames - 1) / frames;
    steps.push_back(whole + part);
  }
  return steps;
}

DrawResult DrawFrames(const DrawRequest& request, uint64_t totalSteps, size_t most,
                      const std::function<void(uint64_t, std::span<const uint8_t>)>& frame) {
  DrawRequest whole = request;
  // A step limit in the request would end the run before the later frames.
  whole.steps.reset();
  FrameTaker taker(AnimationSteps(totalSteps, most), frame);
  return RunDraw(whole, &taker);
}

std::string WriteDrawAnimation(const std::string& path, const DrawRequest& request, int factor,
                               const std::function<void(double)>& progress, uint64_t mostWork) {
  factor = std::clamp(factor, 1, kLargestExportFactor);
  DrawRequest bounded = request;
  bounded.steps.reset();
  bounded.workLimit = std::min(request.workLimit, mostWork);
  auto half = [&progress](double share) {
    return [&progress, share](double done) {
      if (progress) progress(share + done / 2);
    };
  };
  // A named function, since the watcher keeps only a reference to it. Counting fills the first
  // half of the progress, drawing the second.
  const std::function<void(double)> counting = half(0);
  WorkWatcher watcher(bounded.workLimit, counting);
  const DrawResult counted = RunDraw(bounded, &watcher);
  // Refuses only when mostWork cut the run short; a draw stopped by the request's own limit is
  // still animated up to that point.
  if (counted.end == DrawEnd::kWorkLimit && request.workLimit > mostWork) {
    return std::string(kAnimationTooMuchWork);
  }

  GifWriter gif;
  if (std::string error = gif.Open(path, kScreenWidth * factor, kScreenHeight * factor);
      !error.empty())
    return error;
  std::vector<uint8_t> scaled;
  auto add = [&](std::span<const uint8_t> pixels, int centiseconds) {
    if (factor > 1) Scale(pixels, factor, scaled);
    std::string error =
        gif.AddFrame(factor > 1 ? std::span<const uint8_t>(scaled) : pixels, centiseconds);
    // The frame callback returns nothing, so an exception is what ends the run early; it is caught
    // below and turned back into an error string.
    if (!error.empty()) throw WriteFailed{std::move(error)};
  };
  const size_t frames = AnimationSteps(counted.steps).size();
  size_t taken = 0;
  try {
    const DrawResult finished =
        DrawFrames(bounded, counted.steps, kMostAnimationFrames,
                   [&](uint64_t, std::span<const uint8_t> pixels) {
                     add(pixels, kAnimationFrameCentiseconds);
                     if (progress) progress(0.5 + 0.5 * static_cast<double>(++taken) / frames);
                   });
    // The last picture comes from the result rather than the callback, which lets it have its own
    // hold time.
    add(finished.pixels, kAnimationHoldCentiseconds);
  } catch (const WriteFailed& failed) {
    return failed.message;
  }
  if (progress) progress(1);
  return gif.Close();
}

}  // namespace karvellon
