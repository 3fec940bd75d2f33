// The recorder's progress on a terminal: one line, rewritten in place a few times a second of
// wall time, telling the virtual time reached and, when a limit bounds the run, its share.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "core/host.hpp"

namespace karvellon {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `limit` is 0 when no limit was asked for. The clock is the wall's, replaceable for tests.
  ProgressLine(std::FILE* out, std::string program, Nanos limit,
               Clock clock = &std::chrono::steady_clock::now);

  // Virtual time has reached `now`: the line is rewritten when it was last written a while ago.
  void Update(Nanos now);
  // Takes the line off the terminal, so that what is written next starts a clean line.
  void Clear();

 private:
  std::FILE* out_;
  std::string program_;
  Nanos limit_;
  Clock clock_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace karvellon
