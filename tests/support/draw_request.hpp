// A draw request of macro runs and named strings, as the draw tool's tests build them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "draw/draw_run.hpp"

namespace karvellon {

inline DrawRequest Runs(std::vector<std::string> runs, std::vector<std::string> strings = {}) {
  DrawRequest request;
  request.runs = std::move(runs);
  request.strings = std::move(strings);
  return request;
}

}  // namespace karvellon
