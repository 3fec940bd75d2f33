// The draw tool's picture and animation as files, for the playground's "Save picture" and
// "Save animation": the screen as an indexed PNG scaled by a whole factor, and the drawing step
// by step as an animated GIF whose last frame is the finished picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw_run.hpp"

namespace karvellon {

inline constexpr int kLargestExportFactor = 4;
inline constexpr size_t kMostAnimationFrames = 600;
inline constexpr int kAnimationFrameCentiseconds = 4;   // 25 frames a second
inline constexpr int kAnimationHoldCentiseconds = 300;  // the finished picture, before a repeat

// The 640 x 480 picture with every pixel a `factor` x `factor` square (factor 1 to 4).
std::vector<uint8_t> ScaledPicture(std::span<const uint8_t> pixels, int factor);

// Writes the picture as an indexed PNG, scaled. Returns "" or "PATH: reason".
std::string WriteScaledPng(const std::string& path, std::span<const uint8_t> pixels, int factor);

// The steps whose pictures are the animation's frames, for a request of `totalSteps`: every
// step from the first while they fit in `most` frames, else `most` steps spread evenly; the
// last is always `totalSteps` (a request of no steps has the one frame of step 0).
std::vector<uint64_t> AnimationSteps(uint64_t totalSteps, size_t most = kMostAnimationFrames);

// An animation runs its request twice, once to count the steps and once taking the frames as
// the steps pass; each run stops at this much work, or at the request's own limit if lower.
inline constexpr uint64_t kMostAnimationWork = 100'000'000;
inline constexpr std::string_view kAnimationTooMuchWork =
    "too much work for an animation: the drawing passes 100,000,000 units of work before it "
    "ends (a Work limit below that saves it up to the limit)";

// The pictures of AnimationSteps(totalSteps, most) but the last, from one run of the request:
// frame(step, pixels) for each in order. Returns the run's result.
DrawResult DrawFrames(const DrawRequest& request, uint64_t totalSteps, size_t most,
                      const std::function<void(uint64_t, std::span<const uint8_t>)>& frame);

// Writes the request drawn step by step, each pixel `factor` x `factor`: a frame a step, or
// kMostAnimationFrames spread evenly over a longer request, the finished picture last and held.
// `progress` hears the share done (0 to 1) now and then. Returns "", "PATH: reason" or
// kAnimationTooMuchWork when a run passes `mostWork` (kMostAnimationWork but in tests) before
// the request's own limit.
std::string WriteDrawAnimation(const std::string& path, const DrawRequest& request, int factor,
                               const std::function<void(double)>& progress = {},
                               uint64_t mostWork = kMostAnimationWork);

}  // namespace karvellon
