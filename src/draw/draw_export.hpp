// The draw tool's picture and animation as files, for the playground's "Save picture" and
// "Save animation": the screen as an indexed PNG scaled by a whole factor, and the drawing step
// by step as an animated GIF whose last frame is the finished picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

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

// Every frame is drawn by running the request from its start, so a request of much work gets
// fewer frames: at most kMostAnimationFrames, fewer when they would come to more than this work
// together (each frame counted at the whole request's work), at least 2.
inline constexpr uint64_t kAnimationWorkBudget = 200'000'000;
size_t AnimationFrameLimit(uint64_t work);

// Writes the animation: for each step of AnimationSteps(totalSteps, most) the picture
// `pictureAt(step)` gives (640 x 480 attributes), and `finished` as the last frame, held.
// Returns "" or "PATH: reason".
std::string WriteAnimation(const std::string& path, uint64_t totalSteps, size_t most, int factor,
                           const std::function<std::vector<uint8_t>(uint64_t)>& pictureAt,
                           std::span<const uint8_t> finished);

}  // namespace karvellon
