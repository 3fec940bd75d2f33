// Puts the picture on the window: converts what changed to the window's pixels and draws it by
// the filling rule of scaling.hpp (whole multiples, smoothed down, or area-averaged), sending
// only what changed where the renderer keeps its picture and the picture is a whole multiple.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/sdl/host_window.hpp"
#include "platform/sdl/scaling.hpp"

struct SDL_Texture;

namespace karvellon {

class Presenter {
 public:
  // `wholeOnly`: whole multiples only, whatever the room.
  Presenter(HostWindow& window, bool wholeOnly);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  void Attach(std::span<const uint8_t> pixels) { pixels_ = pixels; }
  // Whether the picture differs from the one last shown.
  bool PictureChanged() const;
  // The window's content was spoilt (exposed, resized): draw all of it at the next Present.
  void Spoilt() { redraw_ = true; }
  // The renderer lost its textures' content.
  void TexturesLost() {
    textureStale_ = true;
    redraw_ = true;
  }
  // Whether something asks for a whole frame even when no pixel changed.
  bool RedrawAsked() const { return redraw_; }

  // Shows what changed (everything when forced, or asked for), mapping the window with the
  // first frame; true once a picture the program drew is on screen.
  bool Present(bool force);

 private:
  std::vector<PictureRect> TakeChanges();
  void ConvertRect(const PictureRect& rect);
  void SendChangedRects(const std::vector<PictureRect>& changed, const PicturePlan& plan);
  void DrawWhole(const PicturePlan& plan, int width, int height);
  SDL_Texture* Smoothed(const PicturePlan& plan);
  SDL_Texture* Averaged(const PicturePlan& plan, const std::vector<PictureRect>& changed);

  HostWindow& window_;
  bool wholeOnly_;
  std::span<const uint8_t> pixels_;
  SDL_Texture* texture_ = nullptr;  // the picture at 1x
  std::vector<uint8_t> shown_;      // the picture as last sent to the texture
  bool redraw_ = false;             // present even when no pixel changed
  bool textureStale_ = true;        // the textures' content is lost or was never filled
  bool drawnShown_ = false;         // a frame with drawn pixels has been shown

  // Smoothing: the picture at the next whole multiple, nearest neighbour, filtered down.
  SDL_Texture* larger_ = nullptr;
  int largerScale_ = 0;
  // Averaging: the picture at the room's size, and the weights that make it.
  SDL_Texture* averaged_ = nullptr;
  PictureRect averagedSize_;
  std::vector<AreaSpan> columns_;
  std::vector<AreaSpan> rows_;
};

}  // namespace karvellon
