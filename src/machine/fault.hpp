// A detected fault: the operation that finds one throws a Fault, and the machine's run loop
// turns it into the failure stop. Nothing else catches it.
#pragma once

#include <string>
#include <string_view>

namespace karvellon {

inline constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view kOverflow = "Overflow";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kSubscriptOutOfRange = "Subscript out of range";
inline constexpr std::string_view kTypeMismatch = "Type mismatch";
inline constexpr std::string_view kOutOfStackSpace = "Out of stack space";

struct Fault {
  std::string message;
};

[[noreturn]] inline void RaiseFault(std::string_view message) {
  throw Fault{std::string(message)};
}

// How the program ends: EndProgram and the failure stop throw it once they have restored
// everything. Only an app's main and the test harness catch it.
struct ProgramExit {
  int status = 0;
};

}  // namespace karvellon
