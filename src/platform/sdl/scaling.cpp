#include "platform/sdl/scaling.hpp"

#include <algorithm>

#include "core/host.hpp"

namespace karvellon {

int WholeScaleThatFits(int width, int height) {
  return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

PictureRect FitPicture(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  int w = 0;
  int h = 0;
  if (width >= kScreenWidth && height >= kScreenHeight) {
    const int scale = WholeScaleThatFits(width, height);
    w = kScreenWidth * scale;
    h = kScreenHeight * scale;
  } else if (width * kScreenHeight <= height * kScreenWidth) {
    // Narrower than 4:3: the width decides.
    w = width;
    h = std::max(1, width * kScreenHeight / kScreenWidth);
  } else {
    h = height;
    w = std::max(1, height * kScreenWidth / kScreenHeight);
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace karvellon
