// The decoded form of a macro string: its commands read once, numbers and all, into operations
// that the interpreter's one loop runs. Decoding never fails: a command the text gets wrong
// becomes a fault operation at its place, and the fault is raised when a run reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace karvellon {

struct MacroOp {
  enum Kind : uint8_t {
    kEnd,     // the end of the string
    kMoveBy,  // a: dx, b: dy, in units, before scale and turn
    kMoveTo,  // a: x, b: y
    kBlank,
    kNoMove,
    kColour,  // a: the number as written
    kScale,   // a: 1 to 255
    kTurn,    // a: degrees, -360 to 360
    kPaint,   // a: paint, b: border, as written
    kCall,    // a: the handle, as uint16_t
    kFault,   // a: a TextFault; nothing follows it
  };
  Kind kind;
  int16_t a;
  int16_t b;
  size_t start;  // where the command's text begins, the blanks before it included
};

// What a fault operation raises.
enum TextFault : int16_t {
  kTextIllegal,       // "Illegal function call"
  kTextTypeMismatch,  // "Type mismatch"
};

// Appends the operations of `text` to `ops`: one a command, then kEnd; or, from the first
// command the text gets wrong on, a kFault in its place instead.
void DecodeMacro(std::string_view text, std::vector<MacroOp>& ops);

// The largest size of a number in a macro string.
inline constexpr int kMaxMacroNumber = 32767;

}  // namespace karvellon
