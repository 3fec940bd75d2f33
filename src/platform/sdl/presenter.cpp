#include "platform/sdl/presenter.hpp"

#include <SDL.h>

#include <cstring>

#include "platform/sdl/picture_pixels.hpp"
#include "record/changed_rects.hpp"

namespace karvellon {

namespace {

// The textures' format: that of an X server's usual 24-bit window, so that SDL's software
// renderer copies rows without converting or blending a pixel (any renderer takes it).
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;

constexpr PictureRect kWholePicture{0, 0, kScreenWidth, kScreenHeight};

void Destroy(SDL_Texture*& texture) {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
}

}  // namespace

Presenter::Presenter(HostWindow& window, bool wholeOnly)
    : window_(window), wholeOnly_(wholeOnly), shown_(kScreenPixels, 0) {
  texture_ = SDL_CreateTexture(window_.Renderer(), kTextureFormat, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    throw DisplayUnavailable("cannot open the window (" + std::string(SDL_GetError()) + ")");
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
}

Presenter::~Presenter() {
  Destroy(averaged_);
  Destroy(larger_);
  Destroy(texture_);
}

bool Presenter::PictureChanged() const {
  return pixels_.size() == shown_.size() &&
         std::memcmp(pixels_.data(), shown_.data(), shown_.size()) != 0;
}

std::vector<PictureRect> Presenter::TakeChanges() {
  // The one place that asks what changed since the last frame.
  return ChangedRects(pixels_, shown_);
}

void Presenter::ConvertRect(const PictureRect& rect) {
  // Straight into the texture's own pixels (the software renderer's) or its upload buffer.
  const SDL_Rect area{rect.x, rect.y, rect.w, rect.h};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) return;  // shown next time
  const auto width = static_cast<size_t>(rect.w);
  for (int y = 0; y < rect.h; ++y) {
    const size_t start = static_cast<size_t>(rect.y + y) * kScreenWidth + rect.x;
    const uint8_t* from = pixels_.data() + start;
    auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    std::memcpy(shown_.data() + start, from, width);
    for (size_t i = 0; i < width; ++i) to[i] = kPaletteXrgb[from[i] & 0x0F];
  }
  SDL_UnlockTexture(texture_);
}

bool Presenter::Present(bool force) {
  if (pixels_.size() != shown_.size()) return false;
  force = force || redraw_;
  std::vector<PictureRect> changed = TakeChanges();
  const bool drew = !changed.empty();
  const bool stale = textureStale_;
  if (stale) changed.assign(1, kWholePicture);
  if (changed.empty() && !force) return drawnShown_;
  for (const PictureRect& rect : changed) ConvertRect(rect);

  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(window_.Renderer(), &width, &height);
  const PicturePlan plan = PlanPicture(width, height, wholeOnly_);
  // The averaged picture follows the changes only while it is shown.
  if (plan.fill != Fill::kArea) Destroy(averaged_);
  if (window_.KeepsItsPicture() && window_.Shown() && !force && !stale &&
      plan.fill == Fill::kWhole) {
    SendChangedRects(changed, plan);
  } else {
    if (plan.fill == Fill::kArea) Averaged(plan, changed);
    DrawWhole(plan, width, height);
  }
  textureStale_ = false;
  redraw_ = false;
  // Whether the picture shown is one the program drew, not the black of a mode just set.
  drawnShown_ = drew || drawnShown_;
  return drawnShown_;
}

void Presenter::SendChangedRects(const std::vector<PictureRect>& changed, const PicturePlan& plan) {
  // The software renderer draws into the window's own surface and keeps it: scale and copy
  // only the rectangles that changed, and send only those to the display.
  SDL_Renderer* renderer = window_.Renderer();
  const PictureRect& place = plan.place;
  const int scale = plan.scale;
  std::vector<SDL_Rect> sent;
  for (const PictureRect& rect : changed) {
    const SDL_Rect from{rect.x, rect.y, rect.w, rect.h};
    const SDL_Rect to{place.x + rect.x * scale, place.y + rect.y * scale, rect.w * scale,
                      rect.h * scale};
    SDL_RenderCopy(renderer, texture_, &from, &to);
    sent.push_back(to);
  }
  SDL_RenderFlush(renderer);
  SDL_UpdateWindowSurfaceRects(window_.Window(), sent.data(), static_cast<int>(sent.size()));
}

void Presenter::DrawWhole(const PicturePlan& plan, int width, int height) {
  SDL_Renderer* renderer = window_.Renderer();
  SDL_Texture* source = texture_;
  if (plan.fill == Fill::kSmooth) source = Smoothed(plan);
  if (plan.fill == Fill::kArea) source = averaged_;
  const bool mapping = !window_.Shown();
  const bool keeps = window_.KeepsItsPicture();
  // A renderer with buffers of its own draws nothing that shows into an unmapped window.
  if (mapping && !keeps) window_.Show();
  const PictureRect& place = plan.place;
  const SDL_Rect target{place.x, place.y, place.w, place.h};
  // Black bars where the picture leaves room; the software renderer's surface needs no
  // clearing where the picture covers it all.
  if (!keeps || place.x > 0 || place.y > 0 || place.w < width || place.h < height) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
  }
  SDL_RenderCopy(renderer, source != nullptr ? source : texture_, nullptr, &target);
  if (mapping) {
    // The software renderer's target is the window's own surface, which holds its picture
    // while the window is unmapped too: drawn before the map, sent right after it.
    SDL_RenderFlush(renderer);
    window_.Show();
  }
  SDL_RenderPresent(renderer);
}

SDL_Texture* Presenter::Smoothed(const PicturePlan& plan) {
  SDL_Renderer* renderer = window_.Renderer();
  if (larger_ == nullptr || largerScale_ != plan.scale) {
    Destroy(larger_);
    larger_ = SDL_CreateTexture(renderer, kTextureFormat, SDL_TEXTUREACCESS_TARGET,
                                kScreenWidth * plan.scale, kScreenHeight * plan.scale);
    largerScale_ = plan.scale;
    if (larger_ == nullptr) return nullptr;  // drawn straight from the picture instead
    SDL_SetTextureScaleMode(larger_, SDL_ScaleModeLinear);
  }
  // Each pixel a block of scale x scale, exactly, then filtered down to the room.
  if (SDL_SetRenderTarget(renderer, larger_) != 0) return nullptr;
  SDL_RenderCopy(renderer, texture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer, nullptr);
  return larger_;
}

SDL_Texture* Presenter::Averaged(const PicturePlan& plan, const std::vector<PictureRect>& changed) {
  const PictureRect size{0, 0, plan.place.w, plan.place.h};
  std::vector<PictureRect> areas;
  if (averaged_ == nullptr || !(averagedSize_ == size)) {
    Destroy(averaged_);
    averaged_ = SDL_CreateTexture(window_.Renderer(), kTextureFormat, SDL_TEXTUREACCESS_STREAMING,
                                  size.w, size.h);
    if (averaged_ == nullptr) return nullptr;
    averagedSize_ = size;
    columns_ = AreaWeights(kScreenWidth, size.w);
    rows_ = AreaWeights(kScreenHeight, size.h);
    areas.push_back(size);
  } else {
    for (const PictureRect& rect : changed) areas.push_back(ShrunkArea(rect, size.w, size.h));
  }
  for (const PictureRect& area : areas) {
    if (area.w <= 0 || area.h <= 0) continue;
    const SDL_Rect lock{area.x, area.y, area.w, area.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(averaged_, &lock, &pixels, &pitch) != 0) continue;
    AreaAverage(pixels_, columns_, rows_, area, static_cast<uint32_t*>(pixels),
                pitch / static_cast<int>(sizeof(uint32_t)));
    SDL_UnlockTexture(averaged_);
  }
  return averaged_;
}

}  // namespace karvellon
