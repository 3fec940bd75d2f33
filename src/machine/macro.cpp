#include "machine/macro.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "machine/fault.hpp"

namespace karvellon {

namespace {

constexpr int kEnd = -1;
constexpr uint8_t kStringType = 3;
constexpr uint8_t kFirstUnknownType = 9;
constexpr size_t kMaxHandles = 1 << 16;
constexpr uint8_t kOnPixel = 128;
// The single-precision factor the turn has always used; the product is taken in double.
constexpr float kRadiansPerDegree = 0.017453292f;

// Every byte as the reader sees it: lower case (and everything from 96 up) folded down by 32.
constexpr std::array<uint8_t, 256> kFolded = [] {
  std::array<uint8_t, 256> folded{};
  for (int c = 0; c < 256; ++c) folded[c] = static_cast<uint8_t>(c >= 96 ? c - 32 : c);
  return folded;
}();

bool IsLetter(int c) {
  return c >= 'A' && c <= 'Z';
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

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

// The reader of a string's text, on a cursor `at` up to `end`. All of it goes in line into the
// loop that reads a string as it runs.

// The next character after blanks, lower case folded to upper; kEnd when the string is used
// up. Peek leaves `at` on it, to be read again.
[[gnu::always_inline]] inline int Peek(const char*& at, const char* end) {
  for (;; ++at) {
    if (at == end) return kEnd;
    if (*at != ' ') return kFolded[static_cast<uint8_t>(*at)];
  }
}
[[gnu::always_inline]] inline int Next(const char*& at, const char* end) {
  const int c = Peek(at, end);
  if (c != kEnd) ++at;
  return c;
}
[[gnu::always_inline]] inline void Expect(const char*& at, const char* end, int wanted) {
  if (Next(at, end) != wanted) Illegal();
}

// A number that must be there: signs (repeating), then digits; ";" after it is consumed.
// The same with its first character `c` already peeked at `at`.
[[gnu::always_inline]] inline int NumberFrom(int c, const char*& at, const char* end) {
  if (c == kEnd) Illegal();
  bool negative = false;
  while (c == '+' || c == '-') {
    negative ^= c == '-';
    ++at;
    c = Peek(at, end);
    if (c == kEnd) Illegal();
  }
  int value = 0;
  while (IsDigit(c)) {
    value = value * 10 + (c - '0');
    if (value > MacroLanguage::kMaxNumber) Illegal();
    ++at;
    // Digits and ";" need no folding, and whatever else follows is left for the next read;
    // only a blank needs the full Peek, as blanks between digits are skipped too.
    if (at == end) break;
    c = static_cast<uint8_t>(*at);
    if (c == ' ') c = Peek(at, end);
  }
  if (c == ';') ++at;
  return negative ? -value : value;
}
[[gnu::always_inline]] inline int Number(const char*& at, const char* end) {
  return NumberFrom(Peek(at, end), at, end);
}
// The end of the string or a letter: no number given.
[[gnu::always_inline]] inline int OptionalNumber(const char*& at, const char* end) {
  const int c = Peek(at, end);
  return c == kEnd || IsLetter(c) ? 1 : NumberFrom(c, at, end);
}
[[gnu::always_inline]] inline int RequiredNumber(const char*& at, const char* end) {
  const int c = Peek(at, end);
  if (c == kEnd || IsLetter(c)) Illegal();
  return NumberFrom(c, at, end);
}

// Reads the arguments of the command letter `c` (already read) and hands the command to
// `sink`, which either runs it or keeps it for later runs: one reading for both. Every fault
// the text itself has is raised here. Returns what the sink's Call returns, false for all
// other commands.
template <class Sink>
[[gnu::always_inline]] inline bool ReadCommand(int c, const char*& at, const char*& end,
                                               Sink& sink) {
  switch (c) {
    case 'U': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(0, -n);
      return false;
    }
    case 'D': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(0, n);
      return false;
    }
    case 'L': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(-n, 0);
      return false;
    }
    case 'R': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(n, 0);
      return false;
    }
    case 'E': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(n, -n);
      return false;
    }
    case 'F': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(n, n);
      return false;
    }
    case 'G': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(-n, n);
      return false;
    }
    case 'H': {
      const int n = OptionalNumber(at, end);
      sink.MoveBy(-n, -n);
      return false;
    }
    case 'M': {
      // A sign before x makes the move relative; otherwise (x, y) is the point itself.
      const int first = Peek(at, end);
      const bool relative = first == '+' || first == '-';
      const int x = NumberFrom(first, at, end);
      Expect(at, end, ',');
      const int y = Number(at, end);
      if (relative) {
        sink.MoveBy(x, y);
      } else {
        sink.MoveTo(x, y);
      }
      return false;
    }
    case 'B':
      sink.Blank();
      return false;
    case 'N':
      sink.NoMove();
      return false;
    case 'C':
      sink.Colour(RequiredNumber(at, end));
      return false;
    case 'S': {
      const int n = RequiredNumber(at, end);
      if (n < 1 || n > 255) Illegal();
      sink.Scale(n);
      return false;
    }
    case 'A': {
      const int quarters = RequiredNumber(at, end) & 0xFF;
      if (quarters > 3) Illegal();
      sink.Turn(90 * quarters);
      return false;
    }
    case 'T': {
      if (Next(at, end) != 'A') Illegal();
      const int degrees = Number(at, end);
      if (degrees < -360 || degrees > 360) Illegal();
      sink.Turn(degrees);
      return false;
    }
    case 'P': {
      // Paint and border colour.
      const int paint = Number(at, end);
      Expect(at, end, ',');
      const int border = Number(at, end);
      sink.Paint(paint, border);
      return false;
    }
    case 'X': {
      // Three raw bytes: type code and handle.
      if (end - at < 3) Illegal();
      const auto type = static_cast<uint8_t>(at[0]);
      const auto low = static_cast<uint8_t>(at[1]);
      const auto high = static_cast<uint8_t>(at[2]);
      at += 3;
      if (type >= kFirstUnknownType) Illegal();
      if (type != kStringType) RaiseFault(kTypeMismatch);
      return sink.Call(static_cast<uint16_t>(low | high << 8), at, end);
    }
    default:
      Illegal();
  }
}

// The operations of a decoded string.
enum OpKind : uint8_t {
  kOpEnd,
  kOpMoveBy,
  kOpMoveTo,
  kOpBlank,
  kOpNoMove,
  kOpColour,
  kOpScale,
  kOpTurn,
  kOpPaint,
  kOpCall,
};

}  // namespace

// Keeps the commands ReadCommand hands it as operations, for a string run again.
class MacroLanguage::Decoder {
 public:
  // False when the text has a fault: then only reading it as it runs can say where it stops
  // and what runs before.
  static bool Decode(std::string_view text, std::vector<Op>& ops) {
    Decoder decoder(text, ops);
    const char* at = text.data();
    const char* end = text.data() + text.size();
    ops.reserve(text.size() + 1);  // every command has a letter, and the end comes last
    try {
      for (;;) {
        decoder.start_ = static_cast<uint16_t>(at - text.data());
        const int c = Next(at, end);
        if (c == kEnd) {
          decoder.Add(kOpEnd, 0, 0);
          return true;
        }
        ReadCommand(c, at, end, decoder);
      }
    } catch (const Fault&) {
      ops.clear();
      ops.shrink_to_fit();
      return false;
    }
  }

  void MoveBy(int dx, int dy) { Add(kOpMoveBy, dx, dy); }
  void MoveTo(int x, int y) { Add(kOpMoveTo, x, y); }
  void Blank() { Add(kOpBlank, 0, 0); }
  void NoMove() { Add(kOpNoMove, 0, 0); }
  void Colour(int n) { Add(kOpColour, n, 0); }
  void Scale(int n) { Add(kOpScale, n, 0); }
  void Turn(int degrees) { Add(kOpTurn, degrees, 0); }
  void Paint(int paint, int border) { Add(kOpPaint, paint, border); }
  // The caller's frame keeps where the text after the reference begins.
  bool Call(uint16_t handle, const char*& at, const char*&) {
    Add(kOpCall, handle, static_cast<int>(at - begin_));
    return false;
  }

 private:
  Decoder(std::string_view text, std::vector<Op>& ops) : begin_(text.data()), ops_(ops) {}

  void Add(uint8_t kind, int a, int b) {
    ops_.push_back(Op{kind, static_cast<int16_t>(a), static_cast<int16_t>(b), start_});
  }

  const char* begin_;
  std::vector<Op>& ops_;
  uint16_t start_ = 0;
};

// One run of RunMacro: the current string, read from its text or run from its decoded form,
// and the stack of calling strings.
class MacroLanguage::Run {
 public:
  Run(MacroLanguage& language, DrawingSurface& surface, std::string_view macro)
      : language_(language),
        surface_(surface),
        state_(surface.Macro()),
        text_(macro),
        straight_(Straight(state_)) {}

  // The command count is kept in a local, handed back before the watcher looks at it and when
  // the run ends, by return or by throw (a handler, not a destructor: that would want the local
  // in memory at every call).
  void Execute() {
    uint64_t commands = language_.commands_;
    uint64_t watchAt = language_.watchAt_;
    try {
      while (op_ != nullptr ? RunDecoded(commands, watchAt) : RunText(commands, watchAt)) {
      }
    } catch (...) {
      language_.commands_ = commands;
      throw;
    }
    language_.commands_ = commands;
  }

  // Where this run is now: the command being read, and the calls that led to it.
  StopSite Site() const {
    StopSite site;
    Chain(site.chain);
    site.innermost = text_;
    return site;
  }
  void Chain(std::vector<StopPlace>& chain) const {
    chain.clear();
    for (int d = 0; d < depth_; ++d) {
      // The "X" comes right before its three reference bytes, which the caller is past.
      const Frame& caller = callers_[d];
      chain.push_back({caller.data, caller.size, caller.pos - 4});
    }
    size_t start = start_;
    while (start < text_.size() && text_[start] == ' ') ++start;
    chain.push_back({text_.data(), text_.size(), start});
  }

  // What ReadCommand hands on, run at once.
  void MoveBy(int dx, int dy) {
    // Scale 4 (and 0, none given) is the units themselves.
    if (state_.scale != 0 && state_.scale != 4) {
      dx = dx * state_.scale / 4;  // truncates toward zero
      dy = dy * state_.scale / 4;
    }
    const Pen& pen = surface_.PenPosition();
    if (straight_) {
      FinishStraight(pen.x + dx, pen.y + dy);
      return;
    }
    const double c = state_.cosine;
    const double x = dx * c + dy * static_cast<double>(state_.sine);
    const double y = dy * c + dx * static_cast<double>(state_.minusSine);
    uint8_t fractionX = pen.fractionX;
    uint8_t fractionY = pen.fractionY;
    const int64_t targetX = AdvanceAxis(x, pen.x, fractionX);
    const int64_t targetY = AdvanceAxis(y, pen.y, fractionY);
    Finish(targetX, targetY, fractionX, fractionY);
  }
  void MoveTo(int x, int y) { Finish(x, y, kOnPixel, kOnPixel); }
  void Blank() { state_.blank = true; }
  void NoMove() { state_.noMove = true; }
  void Colour(int n) { surface_.SetCurrentColour(n); }
  void Scale(int n) { state_.scale = static_cast<uint8_t>(n); }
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
  // From the text: true when the called string runs from its decoded form.
  bool Call(uint16_t handle, const char*& at, const char*& end) {
    pos_ = static_cast<size_t>(at - text_.data());
    Enter(handle, nullptr);
    if (op_ != nullptr) return true;
    at = text_.data() + pos_;
    end = text_.data() + text_.size();
    return false;
  }

 private:
  // A calling string and where in it to go on: at `pos` in its text, or at `resume` when it
  // runs decoded. Left unmade until a call fills it in (no initialisers): clearing the whole
  // stack on every run would cost more than most runs.
  struct Frame {
    const char* data;
    size_t size;
    size_t pos;  // also for a decoded caller: Site needs it
    const Op* resume;
    std::string_view Text() const { return {data, size}; }
  };

  // Reads the current string from its text at pos_ on a local cursor (`at` up to `end`): kept in
  // registers, it is not written back to memory before every byte it reads. pos_ is brought up
  // to date only where a frame is pushed. False at the end of the run, true when it goes on in
  // a decoded string.
  // The command's start is handed to start_ only when something throws or a watcher looks.
  [[gnu::always_inline]] bool RunText(uint64_t& commands, uint64_t& watchAt) {
    const char* at = text_.data() + pos_;
    const char* end = text_.data() + text_.size();
    const char* command = at;
    try {
      for (;;) {
        command = at;
        if (++commands >= watchAt) {
          language_.commands_ = commands;
          start_ = static_cast<size_t>(command - text_.data());  // for CurrentSite
          language_.Watch(Peek(at, end) != kEnd);
          watchAt = language_.watchAt_;
        }
        const int c = Next(at, end);
        if (c != kEnd) {
          if (ReadCommand(c, at, end, *this)) return true;
          continue;
        }
        ++language_.notSteps_;
        if (depth_ == 0) return false;
        --depth_;
        const Frame& caller = callers_[depth_];
        text_ = caller.Text();
        if (caller.resume != nullptr) {
          op_ = caller.resume;
          return true;
        }
        at = text_.data() + caller.pos;
        end = text_.data() + text_.size();
      }
    } catch (...) {
      start_ = static_cast<size_t>(command - text_.data());
      throw;
    }
  }

  // Runs the current string's decoded form from op_: the same commands with the same counts,
  // watch points and stop places as its text. False at the end of the run, true when it goes
  // on in a string read from its text.
  [[gnu::always_inline]] bool RunDecoded(uint64_t& commands, uint64_t& watchAt) {
    const Op* op = op_;
    try {
      for (;; ++op) {
        if (++commands >= watchAt) {
          language_.commands_ = commands;
          start_ = op->start;  // for CurrentSite
          language_.Watch(op->kind != kOpEnd);
          watchAt = language_.watchAt_;
        }
        switch (op->kind) {
          case kOpEnd: {
            ++language_.notSteps_;
            if (depth_ == 0) return false;
            --depth_;
            const Frame& caller = callers_[depth_];
            text_ = caller.Text();
            if (caller.resume == nullptr) {
              op_ = nullptr;
              pos_ = caller.pos;
              return true;
            }
            op = caller.resume - 1;
            break;
          }
          case kOpMoveBy:
            MoveBy(op->a, op->b);
            break;
          case kOpMoveTo:
            MoveTo(op->a, op->b);
            break;
          case kOpBlank:
            Blank();
            break;
          case kOpNoMove:
            NoMove();
            break;
          case kOpColour:
            Colour(op->a);
            break;
          case kOpScale:
            Scale(op->a);
            break;
          case kOpTurn:
            Turn(op->a);
            break;
          case kOpPaint:
            Paint(op->a, op->b);
            break;
          case kOpCall:
            pos_ = static_cast<uint16_t>(op->b);
            op_ = op + 1;
            Enter(static_cast<uint16_t>(op->a), op + 1);
            if (op_ == nullptr) return true;
            op = op_ - 1;
            break;
          default:
            __builtin_unreachable();  // the decoder makes no other
        }
      }
    } catch (...) {
      start_ = op->start;
      throw;
    }
  }

  // "X" with its reference read: the named string runs as a nested string from its start,
  // decoded when it can be. The caller is text_ at pos_, and goes on at `resume` when decoded.
  void Enter(uint16_t handle, const Op* resume) {
    const std::string* called = language_.Resolve(handle);
    if (called == nullptr) Illegal();
    if (called->empty()) return;
    if (depth_ == kMaxNesting) RaiseFault(kOutOfStackSpace);
    // Before the caller's place changes.
    const size_t size = called->size();
    const Op* ops = size >= kMinDecodedSize && size <= kMaxDecodedSize
                        ? language_.Decoded(handle, *called)
                        : nullptr;
    callers_[depth_] = Frame{text_.data(), text_.size(), pos_, resume};
    ++depth_;
    text_ = *called;
    pos_ = 0;
    op_ = ops;
  }

  // The stroke from the target back to the pen, the pen update and the end of both prefixes.
  void Finish(int64_t x, int64_t y, uint8_t fractionX, uint8_t fractionY) {
    constexpr int64_t kLow = std::numeric_limits<int16_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int16_t>::max();
    if (x < kLow || x > kHigh || y < kLow || y > kHigh) Illegal();
    const Point target{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    const Pen& pen = surface_.PenPosition();
    if (!state_.blank) surface_.Stroke(target, Point{pen.x, pen.y});
    if (!state_.noMove) surface_.SetPen(Pen{target.x, target.y, fractionX, fractionY});
    state_.blank = false;
    state_.noMove = false;
  }

  // Finish for a move by whole pixels, which leaves the fraction bytes as they are.
  void FinishStraight(int x, int y) {
    constexpr unsigned kSpan = std::numeric_limits<uint16_t>::max();
    constexpr int kLow = std::numeric_limits<int16_t>::min();
    if (static_cast<unsigned>(x - kLow) > kSpan || static_cast<unsigned>(y - kLow) > kSpan) {
      Illegal();
    }
    const Point target{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    if (!state_.blank) {
      const Pen& pen = surface_.PenPosition();
      surface_.Stroke(target, Point{pen.x, pen.y});
    }
    if (!state_.noMove) {
      Pen moved = surface_.PenPosition();
      moved.x = target.x;
      moved.y = target.y;
      surface_.SetPen(moved);
    }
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
  std::string_view text_;
  bool straight_;  // no turn, or one of 0: see Straight
  size_t pos_ = 0;
  const Op* op_ = nullptr;  // the next operation when the current string runs decoded
  size_t start_ = 0;        // where the command being read began
  int depth_ = 0;
  std::array<Frame, kMaxNesting> callers_;
};

MacroLanguage::MacroLanguage(DrawingSurface& surface) : surface_(surface) {}

std::string MacroLanguage::Reference(const std::string& variable) {
  uint16_t handle;
  if (const size_t slot = SlotOf(&variable); slot != kNoSlot) {
    handle = slots_[slot].handle;
  } else {
    // The lowest free handle, as a scan from the start would find it.
    if (!freed_.empty()) {
      std::pop_heap(freed_.begin(), freed_.end(), std::greater<>());
      handle = freed_.back();
      freed_.pop_back();
      handles_[handle] = &variable;
    } else {
      if (handles_.size() == kMaxHandles) RaiseFault(kOutOfMemory);
      handle = static_cast<uint16_t>(handles_.size());
      handles_.push_back(&variable);
    }
    AddSlot(&variable, handle);
  }
  return std::string{static_cast<char>(kStringType), static_cast<char>(handle & 0xFF),
                     static_cast<char>(handle >> 8)};
}

void MacroLanguage::Release(const std::string& variable) {
  const size_t slot = SlotOf(&variable);
  if (slot == kNoSlot) return;
  const uint16_t handle = slots_[slot].handle;
  handles_[handle] = nullptr;
  freed_.push_back(handle);
  std::push_heap(freed_.begin(), freed_.end(), std::greater<>());
  RemoveSlot(slot);
}

size_t MacroLanguage::Home(const std::string* variable) const {
  // Fibonacci hashing: the top bits of the address times 2^64 / phi.
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(variable) * 0x9E3779B97F4A7C15u) >>
                             homeShift_);
}

size_t MacroLanguage::SlotOf(const std::string* variable) const {
  if (slots_.empty()) return kNoSlot;
  const size_t mask = slots_.size() - 1;
  for (size_t slot = Home(variable);; slot = (slot + 1) & mask) {
    if (slots_[slot].variable == variable) return slot;
    if (slots_[slot].variable == nullptr) return kNoSlot;
  }
}

void MacroLanguage::AddSlot(const std::string* variable, uint16_t handle) {
  if (2 * (liveSlots_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(16, 2 * old.size()), Slot{});
    homeShift_ = 64 - std::countr_zero(slots_.size());
    liveSlots_ = 0;
    for (const Slot& kept : old) {
      if (kept.variable != nullptr) AddSlot(kept.variable, kept.handle);
    }
  }
  const size_t mask = slots_.size() - 1;
  size_t slot = Home(variable);
  while (slots_[slot].variable != nullptr) slot = (slot + 1) & mask;
  slots_[slot] = Slot{variable, handle};
  ++liveSlots_;
}

void MacroLanguage::RemoveSlot(size_t slot) {
  // Later entries of the same run of full slots move back into the hole when the hole lies
  // between their home and where they are, so that every search still finds them.
  const size_t mask = slots_.size() - 1;
  size_t hole = slot;
  for (size_t at = (slot + 1) & mask; slots_[at].variable != nullptr; at = (at + 1) & mask) {
    const size_t home = Home(slots_[at].variable);
    if (((at - home) & mask) >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = Slot{};
  --liveSlots_;
}

void MacroLanguage::RunMacro(std::string_view macro) {
  if (!lastStop_.chain.empty()) lastStop_ = StopSite{};
  if (!surface_.InGraphicsMode()) RaiseFault(kIllegalFunctionCall);
  MacroState& state = surface_.Macro();
  state.blank = false;
  state.noMove = false;
  Run run(*this, surface_, macro);
  running_ = &run;
  try {
    run.Execute();
  } catch (...) {
    running_ = nullptr;
    lastStop_ = run.Site();
    throw;
  }
  running_ = nullptr;
}

void MacroLanguage::CurrentSite(std::vector<StopPlace>& chain) const {
  chain.clear();
  if (running_ != nullptr) running_->Chain(chain);
}

const MacroLanguage::Op* MacroLanguage::Decoded(uint16_t handle, const std::string& text) {
  if (handle >= decoded_.size()) decoded_.resize(size_t{handle} + 1);
  DecodedString& known = decoded_[handle];
  if (known.text.size() != text.size() ||
      std::memcmp(known.text.data(), text.data(), text.size()) != 0) {
    // New contents: read from the text this time, decoded if they run again.
    known.text = text;
    known.ops.clear();
    known.textOnly = false;
    return nullptr;
  }
  if (known.ops.empty() && !known.textOnly) known.textOnly = !Decoder::Decode(text, known.ops);
  return known.textOnly ? nullptr : known.ops.data();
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
