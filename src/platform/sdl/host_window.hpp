// The window the show is drawn in, and its modes: a window of the program's own (windowed, or
// full screen by the window manager or, on a bare X server, by covering the display itself),
// or a window the program was handed (a screen saver's, or the root window). Also what a
// person sees of it besides the picture: its map, the pointer, the title and the icon.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace karvellon {

// The window's icon: size x size pixels, 4 bytes each (red, green, blue, alpha), row-major.
struct IconPixels {
  int size = 0;
  std::vector<uint8_t> rgba;
};

// Thrown when the window cannot be opened after all.
struct DisplayUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the show is drawn.
struct WindowTarget {
  enum class Kind { kOwn, kRoot, kGiven } kind = Kind::kOwn;
  unsigned long id = 0;  // kGiven: the X window
};

class HostWindow {
 public:
  enum class Mode {
    kWindowed,
    kFullScreen,  // the window manager's full screen
    kCovering,    // no window manager: the window covers the display by its own size
    kHandedOver,  // a window of someone else's: its size, place and pointer are theirs
  };

  // Opens the window, hidden (a handed-over one is shown already), with a renderer; throws
  // DisplayUnavailable when it cannot. `scale`: the own window's size as a multiple of the
  // picture, 0 for the largest that fits the desktop.
  HostWindow(const WindowTarget& target, int scale, bool fullScreen);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  // The renderer keeps its picture between frames (SDL's software renderer).
  bool KeepsItsPicture() const { return keepsPicture_; }
  // How long a frame of the display lasts, in wall time.
  Nanos FrameInterval() const { return frameInterval_; }
  Mode CurrentMode() const { return mode_; }
  bool Shown() const { return shown_; }

  // Maps the window, once.
  void Show();
  void ToggleFullScreen();
  // Once a second or so: hides the pointer once it rests in full screen, puts the title back
  // after a notice, and ends the program when a handed-over window has gone.
  void Tend(Nanos wall);
  void PointerMoved(Nanos wall);
  // Shows `notice` after the title for a few seconds.
  void TitleNotice(const std::string& notice, Nanos wall);
  // Sets the icon the first time it is called with one to draw.
  void SetIcon(const std::function<IconPixels()>& draw);

  // In full screen, how long the pointer stays in sight after it last moved (wall time).
  static constexpr Nanos kPointerRest = 2 * kNanosPerSecond;

 private:
  void OpenOwn(int scale);
  void OpenHandedOver(const WindowTarget& target);
  void ChooseRenderer(bool software);
  void SetFullScreen(bool on);
  void ShowPointer();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  Mode mode_ = Mode::kWindowed;
  bool windowManager_ = true;  // one runs, to make the window full screen
  bool keepsPicture_ = false;
  bool shown_ = false;
  bool iconSet_ = false;
  Nanos frameInterval_ = kNanosPerSecond / 60;
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed_;  // the window's own place and size, to go back to from kCovering
  bool pointerShown_ = true;
  Nanos pointerMoved_ = 0;    // wall time of the pointer's last move
  Nanos titleNoticeEnd_ = 0;  // wall time the title stops showing a notice
  Nanos nextCheck_ = 0;       // wall time to check again that a handed-over window is there
};

}  // namespace karvellon
