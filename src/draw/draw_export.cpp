#include "draw/draw_export.hpp"

#include <algorithm>
#include <cstring>

#include "core/host.hpp"
#include "record/gif_writer.hpp"
#include "record/png_writer.hpp"

namespace karvellon {

std::vector<uint8_t> ScaledPicture(std::span<const uint8_t> pixels, int factor) {
  factor = std::clamp(factor, 1, kLargestExportFactor);
  const size_t width = static_cast<size_t>(kScreenWidth) * factor;
  std::vector<uint8_t> out(width * kScreenHeight * factor);
  for (size_t y = 0; y < static_cast<size_t>(kScreenHeight); ++y) {
    uint8_t* row = out.data() + y * factor * width;
    const uint8_t* from = pixels.data() + y * kScreenWidth;
    for (size_t x = 0; x < static_cast<size_t>(kScreenWidth); ++x) {
      std::memset(row + x * factor, from[x], static_cast<size_t>(factor));
    }
    for (int copy = 1; copy < factor; ++copy) std::memcpy(row + copy * width, row, width);
  }
  return out;
}

std::string WriteScaledPng(const std::string& path, std::span<const uint8_t> pixels, int factor) {
  factor = std::clamp(factor, 1, kLargestExportFactor);
  return WriteIndexedPng(path, ScaledPicture(pixels, factor), kScreenWidth * factor,
                         kScreenHeight * factor);
}

std::vector<uint64_t> AnimationSteps(uint64_t totalSteps, size_t most) {
  if (totalSteps == 0 || most == 0) return {0};
  const uint64_t frames = std::min<uint64_t>(totalSteps, most);
  std::vector<uint64_t> steps;
  steps.reserve(frames);
  // Frame k (from 1) shows step ceil(k * total / frames): the last one is the total.
  for (uint64_t k = 1; k <= frames; ++k) {
    const uint64_t whole = totalSteps / frames * k;
    const uint64_t part = (totalSteps % frames * k + frames - 1) / frames;
    steps.push_back(whole + part);
  }
  return steps;
}

size_t AnimationFrameLimit(uint64_t work) {
  const uint64_t frames = kAnimationWorkBudget / std::max<uint64_t>(work, 1);
  return static_cast<size_t>(std::clamp<uint64_t>(frames, 2, kMostAnimationFrames));
}

std::string WriteAnimation(const std::string& path, uint64_t totalSteps, size_t most, int factor,
                           const std::function<std::vector<uint8_t>(uint64_t)>& pictureAt,
                           std::span<const uint8_t> finished) {
  factor = std::clamp(factor, 1, kLargestExportFactor);
  GifWriter gif;
  if (std::string error = gif.Open(path, kScreenWidth * factor, kScreenHeight * factor);
      !error.empty())
    return error;
  const std::vector<uint64_t> steps = AnimationSteps(totalSteps, most);
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    if (std::string error =
            gif.AddFrame(ScaledPicture(pictureAt(steps[i]), factor), kAnimationFrameCentiseconds);
        !error.empty())
      return error;
  }
  if (std::string error = gif.AddFrame(ScaledPicture(finished, factor), kAnimationHoldCentiseconds);
      !error.empty())
    return error;
  return gif.Close();
}

}  // namespace karvellon
