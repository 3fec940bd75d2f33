#include "platform/sdl/host_window.hpp"

#include <SDL.h>

#include <cstdio>
#include <string_view>

#include "platform/sdl/scaling.hpp"
#include "platform/sdl/start_up.hpp"
#include "platform/sdl/x_session.hpp"

namespace karvellon {

namespace {

constexpr const char* kWindowTitle = "KARVELLON";
// How long the window title shows a notice (where the picture was saved), in wall time.
constexpr Nanos kTitleNoticeTime = 4 * kNanosPerSecond;
// How often a handed-over window is looked for, in wall time.
constexpr Nanos kWindowCheck = kNanosPerSecond;

// Whether an OpenGL renderer draws on the processor (Mesa's software rasterisers).
bool RasterisesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (name == nullptr) return false;
  const std::string_view renderer_name(reinterpret_cast<const char*>(name));
  for (const std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (renderer_name.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

HostWindow::HostWindow(const WindowTarget& target, int scale, bool fullScreen) {
  if (target.kind == WindowTarget::Kind::kOwn) {
    OpenOwn(scale);
  } else {
    OpenHandedOver(target);
  }
  if (renderer_ == nullptr) {
    const std::string why = SDL_GetError();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    throw DisplayUnavailable("cannot open the window (" + why + ")");
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  keepsPicture_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  ReportLostDisplay(window_, "karvellon");
  if (mode_ == Mode::kHandedOver) return;
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
  windowManager_ = WindowManagerRuns(window_);
  if (fullScreen) SetFullScreen(true);
  SDL_DisplayMode display{};
  if (SDL_GetWindowDisplayMode(window_, &display) == 0 && display.refresh_rate > 0) {
    frameInterval_ = kNanosPerSecond / display.refresh_rate;
  }
}

HostWindow::~HostWindow() {
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void HostWindow::OpenOwn(int scale) {
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  const bool desktopKnown = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const int fits = WholeScaleThatFits(usable.w, usable.h);
  if (scale <= 0) scale = fits;
  if (desktopKnown && scale > fits) {
    std::fprintf(stderr, "karvellon: --scale %d does not fit the desktop (%d x %d); using %d\n",
                 scale, usable.w, usable.h, fits);
    scale = fits;
  }
  // Hidden until it has its size: whether it is full screen depends on what the display runs.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const auto create = [&](Uint32 withFlags) {
    return SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kScreenWidth * scale, kScreenHeight * scale, withFlags);
  };
  // SDL's own renderer on the system's framebuffer when OpenGL could only be software anyway.
  const bool software = SoftwareOnly();
  // Made for OpenGL from the start, SDL's default renderer need not replace the window (a
  // new one appearing under the user's and the tests' eyes).
  if (!software && Unset("SDL_RENDER_DRIVER")) window_ = create(flags | SDL_WINDOW_OPENGL);
  if (window_ == nullptr) window_ = create(flags);
  if (window_ != nullptr) ChooseRenderer(software);
}

void HostWindow::OpenHandedOver(const WindowTarget& target) {
  mode_ = Mode::kHandedOver;
  shown_ = true;  // the owner maps it
  const unsigned long id = target.kind == WindowTarget::Kind::kRoot ? RootWindowId() : target.id;
  if (id == 0) {
    SDL_SetError("no root window");
    return;
  }
  window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
  if (window_ == nullptr) return;
  ReportLostWindow(window_, id, "karvellon");
  // The owner's window has the visual it has: SDL's own renderer draws into it as it is.
  ChooseRenderer(true);
}

void HostWindow::ChooseRenderer(bool software) {
  if (software && Unset("SDL_FRAMEBUFFER_ACCELERATION"))
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer_ = SDL_CreateRenderer(window_, -1, software ? SDL_RENDERER_SOFTWARE : 0);
  // OpenGL that turns out to be software after all (a graphics device the X server does not
  // use, as under Xvfb on a machine with a card).
  if (!software && renderer_ != nullptr && RasterisesInSoftware(renderer_) &&
      Unset("SDL_RENDER_DRIVER")) {
    // OpenGL without a graphics card costs a core's worth of threads for each full frame;
    // SDL's own renderer on the system's framebuffer redraws only what changed.
    SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
}

void HostWindow::Show() {
  if (shown_) return;
  SDL_ShowWindow(window_);
  shown_ = true;
}

void HostWindow::ToggleFullScreen() {
  if (mode_ == Mode::kHandedOver) return;
  SetFullScreen(mode_ == Mode::kWindowed);
}

void HostWindow::SetFullScreen(bool on) {
  if (on == (mode_ != Mode::kWindowed)) return;
  if (windowManager_) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    mode_ = on ? Mode::kFullScreen : Mode::kWindowed;
  } else if (on) {
    // Without a window manager nobody answers a request for full screen (SDL would draw for
    // the display's size into a window of the old one): the window covers the display itself.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect bounds{0, 0, windowed_.w, windowed_.h};
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    mode_ = Mode::kCovering;
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    mode_ = Mode::kWindowed;
  }
  pointerMoved_ = SteadyNow();
  if (!on) ShowPointer();
}

void HostWindow::ShowPointer() {
  if (pointerShown_) return;
  SDL_ShowCursor(SDL_ENABLE);
  pointerShown_ = true;
}

void HostWindow::PointerMoved(Nanos wall) {
  if (mode_ == Mode::kHandedOver) return;
  pointerMoved_ = wall;
  ShowPointer();
}

void HostWindow::Tend(Nanos wall) {
  if (titleNoticeEnd_ != 0 && wall >= titleNoticeEnd_) {
    SDL_SetWindowTitle(window_, kWindowTitle);
    titleNoticeEnd_ = 0;
  }
  const bool fullScreen = mode_ == Mode::kFullScreen || mode_ == Mode::kCovering;
  if (fullScreen && pointerShown_ && wall - pointerMoved_ >= kPointerRest) {
    SDL_ShowCursor(SDL_DISABLE);
    pointerShown_ = false;
  }
  if (mode_ == Mode::kHandedOver && wall >= nextCheck_) {
    LookForWindow(window_);
    nextCheck_ = wall + kWindowCheck;
  }
}

void HostWindow::TitleNotice(const std::string& notice, Nanos wall) {
  // A handed-over window's title is its owner's.
  if (mode_ == Mode::kHandedOver) return;
  SDL_SetWindowTitle(window_, (std::string(kWindowTitle) + " - " + notice).c_str());
  titleNoticeEnd_ = wall + kTitleNoticeTime;
}

void HostWindow::SetIcon(const std::function<IconPixels()>& draw) {
  if (iconSet_ || !draw || mode_ == Mode::kHandedOver) return;
  iconSet_ = true;
  IconPixels pixels = draw();
  const int size = pixels.size;
  if (size <= 0 || pixels.rgba.size() != static_cast<size_t>(size) * size * 4) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), size, size, 32,
                                                         size * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;  // a window without its icon still shows the show
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

}  // namespace karvellon
