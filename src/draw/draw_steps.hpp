// A request run once and kept step by step, so that a stepping front end shows the result after
// any step without running the request again from its start: the state after every step, the
// picture at checkpoints, and the pixels each step changed. What it gives for a step is what
// RunDraw gives for the request cut to that many steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "draw/draw_run.hpp"

namespace karvellon {

class DrawSteps {
 public:
  // Runs the request whole (its own step count is not used). Keeping stops, and later steps are
  // left to RunDraw, once the pictures compared come to `mostCompared` bytes or what is kept to
  // `mostKept` bytes.
  static constexpr size_t kMostCompared = size_t{1} << 30;
  static constexpr size_t kMostKept = size_t{64} << 20;
  explicit DrawSteps(const DrawRequest& request, size_t mostCompared = kMostCompared,
                     size_t mostKept = kMostKept);

  const DrawResult& Finished() const { return finished_; }
  uint64_t Total() const { return finished_.steps; }
  // Steps 0 to Kept() - 1 are kept (Kept() == Total() when every step before the last is).
  uint64_t Kept() const { return complete_; }

  // The result of the request cut to `steps` steps, for `steps` < Kept(); nullopt otherwise.
  std::optional<DrawResult> At(uint64_t steps) const;
  // Where step `steps` + 1 begins (the `next` of At(steps)), without the picture.
  std::optional<DrawSite> NextAt(uint64_t steps) const;

 private:
  struct Change {
    uint32_t offset;
    uint8_t value;
  };
  struct Step {
    Pen pen;
    int colour = 0;
    int scale = 0;
    uint64_t work = 0;
    DrawSite next;
    size_t changes = 0;  // the end of its changes in changes_ (they begin at the step before's)
  };
  struct Checkpoint {
    uint64_t step;
    std::vector<uint8_t> pixels;
  };
  class Keeper;

  DrawRequest request_;
  DrawResult finished_;
  std::vector<Step> steps_;
  std::vector<Change> changes_;
  std::vector<Checkpoint> checkpoints_;
  uint64_t complete_ = 0;
};

}  // namespace karvellon
