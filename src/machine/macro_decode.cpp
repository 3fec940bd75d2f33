#include "machine/macro_decode.hpp"

#include <array>

namespace karvellon {

namespace {

constexpr int kNothing = -1;  // the string is used up
constexpr uint8_t kStringType = 3;
constexpr uint8_t kFirstUnknownType = 9;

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

// Thrown by the reader where the text goes wrong, caught by DecodeMacro.
struct Unreadable {
  TextFault fault;
};

class Decoder {
 public:
  Decoder(std::string_view text, std::vector<MacroOp>& ops)
      : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()), ops_(ops) {}

  void DecodeAll() {
    try {
      for (;;) {
        start_ = static_cast<size_t>(at_ - begin_);
        const int c = Next();
        if (c == kNothing) {
          Add(MacroOp::kEnd);
          return;
        }
        Command(c);
      }
    } catch (const Unreadable& unreadable) {
      Add(MacroOp::kFault, unreadable.fault);
    }
  }

 private:
  [[noreturn]] static void Illegal() { throw Unreadable{kTextIllegal}; }

  void Add(MacroOp::Kind kind, int a = 0, int b = 0) {
    ops_.push_back(MacroOp{kind, static_cast<int16_t>(a), static_cast<int16_t>(b), start_});
  }

  // The next character after blanks, folded; kNothing when the string is used up. Peek
  // leaves the cursor on it, to be read again.
  int Peek() {
    for (;; ++at_) {
      if (at_ == end_) return kNothing;
      if (*at_ != ' ') return kFolded[static_cast<uint8_t>(*at_)];
    }
  }
  int Next() {
    const int c = Peek();
    if (c != kNothing) ++at_;
    return c;
  }
  void Expect(int wanted) {
    if (Next() != wanted) Illegal();
  }

  // A number that must be there, its first character `c` already peeked: signs (repeating),
  // then digits, blanks between them skipped; a ";" after it is consumed. No digit is 0.
  int NumberFrom(int c) {
    if (c == kNothing) Illegal();
    bool negative = false;
    while (c == '+' || c == '-') {
      negative ^= c == '-';
      ++at_;
      c = Peek();
      if (c == kNothing) Illegal();
    }
    int value = 0;
    while (IsDigit(c)) {
      value = value * 10 + (c - '0');
      if (value > kMaxMacroNumber) Illegal();
      ++at_;
      c = Peek();
    }
    if (c == ';') ++at_;
    return negative ? -value : value;
  }
  int Number() { return NumberFrom(Peek()); }
  // At the end of the string or before a letter no number is given: 1.
  int OptionalNumber() {
    const int c = Peek();
    return c == kNothing || IsLetter(c) ? 1 : NumberFrom(c);
  }
  int RequiredNumber() {
    const int c = Peek();
    if (c == kNothing || IsLetter(c)) Illegal();
    return NumberFrom(c);
  }

  // The command of letter `c`, its arguments read.
  void Command(int c) {
    switch (c) {
      case 'U':
        return MoveBy(0, -1);
      case 'D':
        return MoveBy(0, 1);
      case 'L':
        return MoveBy(-1, 0);
      case 'R':
        return MoveBy(1, 0);
      case 'E':
        return MoveBy(1, -1);
      case 'F':
        return MoveBy(1, 1);
      case 'G':
        return MoveBy(-1, 1);
      case 'H':
        return MoveBy(-1, -1);
      case 'M': {
        // A sign before x makes the move relative; otherwise (x, y) is the point itself.
        const int first = Peek();
        const bool relative = first == '+' || first == '-';
        const int x = NumberFrom(first);
        Expect(',');
        const int y = Number();
        return Add(relative ? MacroOp::kMoveBy : MacroOp::kMoveTo, x, y);
      }
      case 'B':
        return Add(MacroOp::kBlank);
      case 'N':
        return Add(MacroOp::kNoMove);
      case 'C':
        return Add(MacroOp::kColour, RequiredNumber());
      case 'S': {
        const int n = RequiredNumber();
        if (n < 1 || n > 255) Illegal();
        return Add(MacroOp::kScale, n);
      }
      case 'A': {
        const int quarters = RequiredNumber() & 0xFF;
        if (quarters > 3) Illegal();
        return Add(MacroOp::kTurn, 90 * quarters);
      }
      case 'T': {
        if (Next() != 'A') Illegal();
        const int degrees = Number();
        if (degrees < -360 || degrees > 360) Illegal();
        return Add(MacroOp::kTurn, degrees);
      }
      case 'P': {
        const int paint = Number();
        Expect(',');
        const int border = Number();
        return Add(MacroOp::kPaint, paint, border);
      }
      case 'X': {
        // Three raw bytes, neither skipped nor folded: the type code and the handle.
        if (end_ - at_ < 3) Illegal();
        const auto type = static_cast<uint8_t>(at_[0]);
        const auto low = static_cast<uint8_t>(at_[1]);
        const auto high = static_cast<uint8_t>(at_[2]);
        at_ += 3;
        if (type >= kFirstUnknownType) Illegal();
        if (type != kStringType) throw Unreadable{kTextTypeMismatch};
        return Add(MacroOp::kCall, static_cast<int16_t>(low | high << 8));
      }
      default:
        Illegal();
    }
  }

  // One of the eight directions, times the command's number.
  void MoveBy(int dx, int dy) {
    const int n = OptionalNumber();
    Add(MacroOp::kMoveBy, dx * n, dy * n);
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  std::vector<MacroOp>& ops_;
  size_t start_ = 0;  // where the command being read begins
};

}  // namespace

void DecodeMacro(std::string_view text, std::vector<MacroOp>& ops) {
  // Every command takes at least one character, and the end (or a fault) one operation more.
  ops.reserve(ops.size() + text.size() + 1);
  Decoder(text, ops).DecodeAll();
}

}  // namespace karvellon
