#include "machine/macro.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "machine/fault.hpp"
#include "machine/surface_stroke.hpp"

namespace karvellon {

namespace {

constexpr uint8_t kStringType = 3;
constexpr size_t kMaxHandles = 1 << 16;
constexpr uint8_t kOnPixel = 128;
// The single-precision factor the turn has always used; the product is taken in double.
constexpr float kRadiansPerDegree = 0.017453292f;

[[noreturn]] void Illegal() {
  RaiseFault(kIllegalFunctionCall);
}

// Adds a turned offset to one axis of the pen, to 1/256 of a pixel: returns the whole-pixel
// target and leaves the new fraction byte in `fraction`.
int64_t AdvanceAxis(double offset, int16_t whole, uint8_t& fraction) {
  const auto v = static_cast<int64_t>(std::nearbyint(offset * 256.0));  // halves to even
  int64_t part = v >> 8;                                                // floor
  int sum = fraction + static_cast<int>(v & 0xFF);
  if (sum >= 256) {
    ++part;
    sum -= 256;
  }
  fraction = static_cast<uint8_t>(sum);
  return whole + part;
}

// a + b, or the largest count where that passes it.
uint64_t PlusAtMost(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

// Where a command begins in `text`, from the start of its operation: past the blanks before it.
size_t CommandPlace(std::string_view text, size_t start) {
  while (start < text.size() && text[start] == ' ') ++start;
  return start;
}

}  // namespace

// One run of RunMacro: the one loop over decoded operations, the current string, and the stack
// of calling strings.
class MacroLanguage::Run {
 public:
  Run(MacroLanguage& language, std::string_view macro, const MacroOp* ops)
      : language_(language),
        surface_(language.surface_),
        state_(surface_.Macro()),
        text_(macro),
        op_(ops),
        straight_(Straight(state_)) {}

  // Runs operations until the end of the given string. The operation being run (or, at the
  // watch point, the one about to be) is handed to op_ whenever code outside the loop may look:
  // at the watch point and when something throws. Site places the run there.
  void Execute() {
    MacroLanguage& language = language_;
    const MacroOp* op = op_;
    try {
      for (;;) {
        if (++language.commands_ >= language.watchAt_) {
          op_ = op;
          language.Watch(op->kind != MacroOp::kEnd);
        }
        switch (op->kind) {
          case MacroOp::kEnd:
            ++language.notSteps_;
            if (depth_ == 0) return;
            op = Return();
            break;
          case MacroOp::kMoveBy:
            MoveBy(op->a, op->b);
            break;
          case MacroOp::kMoveTo:
            Finish(surface_.PenPosition(), op->a, op->b, kOnPixel, kOnPixel);
            break;
          case MacroOp::kBlank:
            state_.blank = true;
            break;
          case MacroOp::kNoMove:
            state_.noMove = true;
            break;
          case MacroOp::kColour:
            surface_.SetCurrentColour(op->a);
            break;
          case MacroOp::kScale:
            state_.scale = static_cast<uint8_t>(op->a);
            break;
          case MacroOp::kTurn:
            Turn(op->a);
            break;
          case MacroOp::kPaint:
            Paint(op->a, op->b);
            break;
          case MacroOp::kCall:
            if (const MacroOp* first = Call(op)) {
              op = first;
              continue;
            }
            break;
          case MacroOp::kFault:
            RaiseFault(op->a == kTextTypeMismatch ? kTypeMismatch : kIllegalFunctionCall);
          default:
            __builtin_unreachable();  // the decoder writes no other kind
        }
        ++op;
      }
    } catch (...) {
      op_ = op;
      throw;
    }
  }

  // Where this run is now: the command being run, and the calls that led to it.
  StopSite Site() const {
    StopSite site;
    Chain(site.chain);
    site.innermost = text_;
    return site;
  }
  // The same places without the copy of the innermost string (a watcher's look).
  void Chain(std::vector<StopPlace>& chain) const {
    chain.clear();
    for (int d = 0; d < depth_; ++d) {
      const Frame& caller = callers_[d];
      chain.push_back({caller.data, caller.size, CommandPlace(caller.Text(), caller.call->start)});
    }
    chain.push_back({text_.data(), text_.size(), CommandPlace(text_, op_->start)});
  }

 private:
  // A calling string, and its "X" that the run goes on after. Written before it is read, so
  // left without initialisers: a run that calls nothing does not clear the whole stack.
  struct Frame {
    const char* data;
    size_t size;
    const MacroOp* call;
    std::string_view Text() const { return {data, size}; }
  };

  // "X" at `call`: the named string runs as a nested string from its start, its first
  // operation returned; nullptr when there is nothing to run (an empty string).
  const MacroOp* Call(const MacroOp* call) {
    const auto handle = static_cast<uint16_t>(call->a);
    const std::string* called = language_.Resolve(handle);
    if (called == nullptr) Illegal();
    if (called->empty()) return nullptr;
    if (depth_ == kMaxNesting) RaiseFault(kOutOfStackSpace);
    callers_[depth_] = Frame{text_.data(), text_.size(), call};
    ++depth_;
    text_ = *called;
    return language_.Decoded(handle);
  }

  // The end of a called string: back in its caller, at the "X" that called it.
  const MacroOp* Return() {
    --depth_;
    text_ = callers_[depth_].Text();
    return callers_[depth_].call;
  }

  void MoveBy(int dx, int dy) {
    // Scale 4 (and 0, none given) is the units themselves.
    if (state_.scale != 0 && state_.scale != 4) {
      dx = dx * state_.scale / 4;  // truncates toward zero
      dy = dy * state_.scale / 4;
    }
    const Pen pen = surface_.PenPosition();
    if (straight_) {
      Finish(pen, pen.x + dx, pen.y + dy, pen.fractionX, pen.fractionY);
      return;
    }
    const double c = state_.cosine;
    const double x = dx * c + dy * static_cast<double>(state_.sine);
    const double y = dy * c + dx * static_cast<double>(state_.minusSine);
    uint8_t fractionX = pen.fractionX;
    uint8_t fractionY = pen.fractionY;
    const int64_t targetX = AdvanceAxis(x, pen.x, fractionX);
    const int64_t targetY = AdvanceAxis(y, pen.y, fractionY);
    Finish(pen, targetX, targetY, fractionX, fractionY);
  }

  void Turn(int degrees) {
    if (degrees < 0) degrees += 360;
    const double radians = degrees * static_cast<double>(kRadiansPerDegree);
    const auto c = static_cast<float>(std::cos(radians));
    const auto s = static_cast<float>(std::sin(radians));
    state_.cosine = c;
    state_.minusSine = -s;
    state_.sine = s;
    state_.turned = true;
    straight_ = Straight(state_);
  }

  // Seeded at the pen pixel, which the fraction bytes never move off the pen's integer position
  // (halves round upward). Pen and prefixes stay as they are.
  void Paint(int paint, int border) {
    surface_.SetCurrentColour(paint);
    const Pen& pen = surface_.PenPosition();
    if (pen.x < 0 || pen.x >= kScreenWidth || pen.y < 0 || pen.y >= kScreenHeight) return;
    surface_.PaintAt(Point{pen.x, pen.y}, surface_.CurrentColour(), ReduceColour(border));
  }

  // The stroke from the target back to `pen` (the pen as it was before the move), the pen
  // update and the end of both prefixes.
  void Finish(const Pen pen, int64_t x, int64_t y, uint8_t fractionX, uint8_t fractionY) {
    constexpr int64_t kLow = std::numeric_limits<int16_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int16_t>::max();
    if (x < kLow || x > kHigh || y < kLow || y > kHigh) Illegal();
    const Point target{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    if (!state_.blank) surface_.Stroke(target, Point{pen.x, pen.y});
    if (!state_.noMove) surface_.SetPen(Pen{target.x, target.y, fractionX, fractionY});
    state_.blank = false;
    state_.noMove = false;
  }

  // A turn of 0 (every text's "TA+ 0") moves exactly like no turn: the arithmetic is skipped.
  static bool Straight(const MacroState& state) {
    return !state.turned || (state.cosine == 1.0f && state.sine == 0.0f);
  }

  MacroLanguage& language_;
  DrawingSurface& surface_;
  MacroState& state_;
  std::string_view text_;  // the current string
  const MacroOp* op_;      // in its decoded form: where the run began, then where it was seen
  bool straight_;          // no turn, or one of 0: see Straight
  int depth_ = 0;
  std::array<Frame, kMaxNesting> callers_;
};

MacroLanguage::MacroLanguage(DrawingSurface& surface) : surface_(surface) {}

std::string MacroLanguage::Reference(const std::string& variable) {
  uint16_t handle;
  if (const auto known = handleOf_.find(&variable); known != handleOf_.end()) {
    handle = known->second;
  } else {
    // The lowest free handle, as a scan from the start would find it.
    if (!freed_.empty()) {
      handle = freed_.top();
      freed_.pop();
    } else {
      if (handles_.size() == kMaxHandles) RaiseFault(kOutOfMemory);
      handle = static_cast<uint16_t>(handles_.size());
      handles_.emplace_back();
    }
    handles_[handle].variable = &variable;
    handleOf_.emplace(&variable, handle);
  }
  return std::string{static_cast<char>(kStringType), static_cast<char>(handle & 0xFF),
                     static_cast<char>(handle >> 8)};
}

void MacroLanguage::Release(const std::string& variable) {
  const auto known = handleOf_.find(&variable);
  if (known == handleOf_.end()) return;
  handles_[known->second].variable = nullptr;
  freed_.push(known->second);
  handleOf_.erase(known);
}

const MacroOp* MacroLanguage::Decoded(uint16_t handle) {
  Handle& named = handles_[handle];
  // Whatever happened to the string or the handle since, the form is that of these bytes.
  if (named.ops.empty() || named.decodedText != *named.variable) {
    named.decodedText = *named.variable;
    named.ops.clear();
    DecodeMacro(named.decodedText, named.ops);
  }
  return named.ops.data();
}

void MacroLanguage::RunMacro(std::string_view macro) {
  if (!lastStop_.chain.empty()) lastStop_ = StopSite{};
  if (!surface_.InGraphicsMode()) RaiseFault(kIllegalFunctionCall);
  // The buffer is the run's own while it runs, and kept for the next run afterwards.
  std::vector<MacroOp> ops = std::exchange(runOps_, {});
  ops.clear();
  DecodeMacro(macro, ops);
  RunDecoded(macro, ops);
}

void MacroLanguage::RunByReference(const std::string& variable) {
  const std::string reference = Reference(variable);
  std::string callText = "X";
  callText += reference;
  if (!lastStop_.chain.empty()) lastStop_ = StopSite{};
  if (!surface_.InGraphicsMode()) RaiseFault(kIllegalFunctionCall);
  std::vector<MacroOp> ops = std::exchange(runOps_, {});
  ops.clear();
  // As the decoder reads the text: the call at 0, the end after the three bytes of the reference.
  const auto handle = static_cast<int16_t>(static_cast<uint8_t>(reference[1]) |
                                           static_cast<uint8_t>(reference[2]) << 8);
  ops.push_back(MacroOp{MacroOp::kCall, handle, 0, 0});
  ops.push_back(MacroOp{MacroOp::kEnd, 0, 0, callText.size()});
  RunDecoded(callText, ops);
}

void MacroLanguage::RunDecoded(std::string_view macro, std::vector<MacroOp>& ops) {
  MacroState& state = surface_.Macro();
  state.blank = false;
  state.noMove = false;
  Run run(*this, macro, ops.data());
  running_ = &run;
  try {
    run.Execute();
  } catch (...) {
    running_ = nullptr;
    lastStop_ = run.Site();
    runOps_ = std::move(ops);
    throw;
  }
  running_ = nullptr;
  runOps_ = std::move(ops);
}

void MacroLanguage::CurrentSite(std::vector<StopPlace>& chain) const {
  chain.clear();
  if (running_ != nullptr) running_->Chain(chain);
}

void MacroLanguage::StopAfterSteps(uint64_t steps) {
  stepLimit_ = steps;
  // The next command is the first that could be the step past the limit when every command
  // up to it is a step.
  const uint64_t done = StepCount();
  stepWatchAt_ = PlusAtMost(commands_ + 1, done >= steps ? 0 : steps - done);
  watchAt_ = std::min(userWatchAt_, stepWatchAt_);
}

void MacroLanguage::Watch(bool step) {
  if (commands_ >= stepWatchAt_) {
    const uint64_t done = commands_ - 1 - notSteps_;  // before the command about to be read
    if (step && done >= stepLimit_) {
      ++notSteps_;  // counted, but it never runs
      throw StepsDone{};
    }
    // Every command from here on adds at most one step.
    const uint64_t ahead = done >= stepLimit_ ? 1 : stepLimit_ - done;
    stepWatchAt_ = PlusAtMost(commands_, ahead);
  }
  if (commands_ >= userWatchAt_) {
    userWatchAt_ = kNever;
    if (watcher_) {
      try {
        watcher_();
      } catch (...) {
        ++notSteps_;  // the watcher ended the run before the command
        throw;
      }
    }
  }
  watchAt_ = std::min(userWatchAt_, stepWatchAt_);
}

}  // namespace karvellon
