#include "draw/draw_steps.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/screen.hpp"

namespace karvellon {
namespace {

// A checkpoint is taken once the changes since the last one would cost about a quarter of a
// screen's copy to replay: a step is then never more than a copy and that many writes away.
constexpr size_t kChangesBetweenCheckpoints = kScreenPixels / 4;

}  // namespace

// Sees the run at every place between two commands: the state it shows there is the state of
// the step count it shows (the last look before the next step is the one kept), and the pixels
// are compared with the last picture seen only where something may have been drawn.
class DrawSteps::Keeper final : public DrawObserver {
 public:
  Keeper(DrawSteps& steps, size_t mostCompared, size_t mostKept)
      : out_(steps), mostCompared_(mostCompared), mostKept_(mostKept) {}

  uint64_t Seen(const DrawMoment& moment) override {
    if (stopped_) return std::numeric_limits<uint64_t>::max();
    std::vector<Step>& steps = out_.steps_;
    bool fresh = false;
    if (steps.empty()) {
      fresh = true;
      last_.assign(moment.pixels.begin(), moment.pixels.end());
      out_.checkpoints_.push_back({0, last_});
      kept_ += last_.size();
    } else if (moment.steps >= steps.size()) {
      // Step `moment.steps` - 1 is complete.
      if (out_.changes_.size() - changesAtCheckpoint_ >= kChangesBetweenCheckpoints) {
        out_.checkpoints_.push_back({steps.size() - 1, last_});
        changesAtCheckpoint_ = out_.changes_.size();
        kept_ += last_.size();
      }
      if (compared_ > mostCompared_ || kept_ > mostKept_) {
        stopped_ = true;
        return std::numeric_limits<uint64_t>::max();
      }
    }
    if (moment.steps >= steps.size()) {
      steps.push_back(Step{});
      steps.back().changes = out_.changes_.size();
      kept_ += sizeof(Step);
    }
    Step& step = steps[moment.steps];
    step.pen = moment.pen;
    step.colour = moment.colour;
    step.scale = moment.scale;
    step.work = moment.work;
    step.next = moment.next;
    if (moment.drew && !fresh) {
      Compare(moment.pixels);
      step.changes = out_.changes_.size();
    }
    return moment.steps;
  }

  bool Stopped() const { return stopped_; }

 private:
  // The pixels that differ from the last picture seen, eight at a time where none does.
  void Compare(std::span<const uint8_t> now) {
    const size_t size = last_.size();
    const size_t before = out_.changes_.size();
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t a;
      uint64_t b;
      std::memcpy(&a, now.data() + i, 8);
      std::memcpy(&b, last_.data() + i, 8);
      if (a == b) continue;
      for (size_t k = i; k < i + 8; ++k) Note(k, now[k]);
    }
    for (; i < size; ++i) Note(i, now[i]);
    compared_ += size;
    kept_ += (out_.changes_.size() - before) * sizeof(Change);
  }

  void Note(size_t offset, uint8_t value) {
    if (last_[offset] == value) return;
    last_[offset] = value;
    out_.changes_.push_back({static_cast<uint32_t>(offset), value});
  }

  DrawSteps& out_;
  const size_t mostCompared_;
  const size_t mostKept_;
  std::vector<uint8_t> last_;
  size_t changesAtCheckpoint_ = 0;
  size_t compared_ = 0;
  size_t kept_ = 0;
  bool stopped_ = false;
};

DrawSteps::DrawSteps(const DrawRequest& request, size_t mostCompared, size_t mostKept)
    : request_(request) {
  request_.steps.reset();
  Keeper keeper(*this, mostCompared, mostKept);
  finished_ = RunDraw(request_, &keeper);
  // Every step seen before the last one is complete; a run that stopped keeping has seen its
  // last step in part.
  uint64_t complete = std::min<uint64_t>(steps_.size(), finished_.steps);
  if (keeper.Stopped()) complete = std::min<uint64_t>(complete, steps_.size() - 1);
  complete_ = complete;
}

std::optional<DrawSite> DrawSteps::NextAt(uint64_t steps) const {
  if (steps >= complete_) return std::nullopt;
  return steps_[steps].next;
}

std::optional<DrawResult> DrawSteps::At(uint64_t steps) const {
  if (steps >= complete_) return std::nullopt;
  const Step& step = steps_[steps];
  // The last checkpoint at or before the step, then the changes of the steps after it.
  auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), steps,
                                [](uint64_t s, const Checkpoint& c) { return s < c.step; });
  const Checkpoint& from = *std::prev(after);
  DrawResult result;
  result.pixels = from.pixels;
  const size_t begin = steps_[from.step].changes;
  for (size_t i = begin; i < step.changes; ++i)
    result.pixels[changes_[i].offset] = changes_[i].value;
  result.pen = step.pen;
  result.colour = step.colour;
  result.scale = step.scale;
  result.work = step.work;
  result.steps = steps;
  result.next = step.next;
  // A run cut here would find its work past the limit where the whole run had not yet looked.
  if (step.work > request_.workLimit) {
    result.end = DrawEnd::kWorkLimit;
    result.message = kWorkLimitReached;
    result.site = step.next;
  }
  return result;
}

}  // namespace karvellon
