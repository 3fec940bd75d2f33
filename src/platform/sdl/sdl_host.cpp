#include "platform/sdl/sdl_host.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/sdl/display_probe.hpp"
#include "platform/sdl/picture_file.hpp"
#include "platform/sdl/scaling.hpp"
#include "platform/sdl/x_session.hpp"
#include "record/changed_rects.hpp"
#include "record/png_writer.hpp"

namespace karvellon {

namespace {

constexpr const char* kWindowTitle = "KARVELLON";
// How long the window title shows where Print Screen saved the picture, in wall time.
constexpr Nanos kTitleNoticeTime = 4 * kNanosPerSecond;

volatile std::sig_atomic_t gEndSignal = 0;

extern "C" void OnEndSignal(int /*signal*/) {
  gEndSignal = 1;
}

struct sigaction gFormerInt {};
struct sigaction gFormerTerm {};
bool gCatching = false;

void CatchEndSignals() {
  gEndSignal = 0;
  if (gCatching) return;
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gFormerInt);
  sigaction(SIGTERM, &action, &gFormerTerm);
  gCatching = true;
}

void ReleaseEndSignals() {
  if (!gCatching) return;
  sigaction(SIGINT, &gFormerInt, nullptr);
  sigaction(SIGTERM, &gFormerTerm, nullptr);
  gCatching = false;
}

bool unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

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

// Whether OpenGL could only draw on the processor here, known before any window exists so that
// GL (and the software rasteriser's code generator, some 70 MB) is then never loaded: the user
// asks for SDL's software renderer or for software GL, or there is no graphics device at all.
bool SoftwareOnly() {
  const char* driver = std::getenv("SDL_RENDER_DRIVER");
  if (driver != nullptr && *driver != '\0') return std::string_view(driver) == "software";
  const char* softwareGl = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (softwareGl != nullptr && *softwareGl != '\0' && std::string_view(softwareGl) != "0")
    return true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return false;
  }
  return !std::filesystem::exists("/dev/nvidiactl", error);
}

// SDL falls back to these when there is no real display; they show nothing to anyone.
bool ShowsNothing(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

// The texture's format: that of an X server's usual 24-bit window, so that SDL's software
// renderer copies rows without converting or blending a pixel (any renderer takes it).
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_RGB888;

constexpr uint32_t Xrgb(const Rgb& c) {
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

constexpr std::array<uint32_t, 16> kPaletteXrgb = [] {
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Xrgb(kDefaultPalette[i]);
  return colours;
}();

// Sends standard error to /dev/null while it lives.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// Sets an environment variable that the user has not set, for as long as it lives.
class DefaultEnvironment {
 public:
  DefaultEnvironment(const char* name, const char* value) : name_(name), ours_(unset(name)) {
    if (ours_) setenv(name_, value, 1);
  }
  ~DefaultEnvironment() {
    if (ours_) unsetenv(name_);
  }
  DefaultEnvironment(const DefaultEnvironment&) = delete;
  DefaultEnvironment& operator=(const DefaultEnvironment&) = delete;

 private:
  const char* name_;
  bool ours_;
};

// Whether D-Bus would have to start a session bus of its own: the environment names none and
// the user's runtime folder holds none (where the D-Bus library looks before launching one).
bool NoSessionBus() {
  if (!unset("DBUS_SESSION_BUS_ADDRESS")) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return true;
  std::error_code error;
  return !std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Start(const WindowOptions& options, std::string& why) {
  // The program ends through its own path on these signals, not through SDL's quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchEndSignals();
  // Without a runtime folder or a socket named there is no Wayland to reach, and trying
  // only prints a complaint of its own.
  if (unset("SDL_VIDEODRIVER") && unset("WAYLAND_DISPLAY") && unset("XDG_RUNTIME_DIR")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
  }
  {
    // SDL opens X's input method for its text events, and Xlib's own input method starts by
    // reading the locale's whole table of compose sequences: half a megabyte of text, more
    // than half of SDL's start. The show has no use for them: any key it reads ends the tour
    // and what a key typed is never shown; characters of any layout are typed without the
    // table. So the input method starts with an empty one, unless the user names a table.
    const DefaultEnvironment noComposeTable("XCOMPOSEFILE", "/dev/null");
    // SDL also joins the session bus, for a bus input method (no more use than compose
    // sequences) and to ask a desktop's screen saver to hold off. Where there is no session
    // bus, the D-Bus library would go looking for a program to start one, which when found
    // stays behind as a daemon after the show; a desktop whose screen saver listens on a bus
    // names that bus. Without one SDL holds the X server's own saver off, as always when it
    // finds no bus. An address of no known kind fails at once, and SDL does not try again.
    std::optional<DefaultEnvironment> noBusLaunch;
    if (NoSessionBus()) noBusLaunch.emplace("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      const std::string sdlError = SDL_GetError();
      why = WhyNoDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), sdlError);
      return nullptr;
    }
  }
  auto host = std::make_unique<SdlHost>(Token{}, options);
  host->sdlUp_ = true;
  // SDL holds the screen saver off by default, but a user's SDL_VIDEO_ALLOW_SCREENSAVER
  // would let it in; a show that runs unattended keeps the screen lit whatever is set.
  SDL_DisableScreenSaver();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (ShowsNothing(driver) && unset("SDL_VIDEODRIVER"))) {
    why = WhyNoDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), {});
    return nullptr;
  }
  if (!options.mute) {
    std::string silent;
    {
      // The sound libraries underneath write their own lines when there is no card; the
      // one line below says it all.
      const QuietStderr quiet;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        silent = SDL_GetError();
      } else {
        host->speaker_ = SpeakerDevice::Open(silent);
      }
    }
    if (!host->speaker_) {
      std::fprintf(stderr, "karvellon: no sound device (%s); running silently\n", silent.c_str());
    }
  }
  return host;
}

SdlHost::SdlHost(Token, const WindowOptions& options)
    : options_(options),
      keys_([this](const KeyPress& key) {
        if (keyboard_ != nullptr) keyboard_->HandleKeyPress(key);
      }),
      shown_(kScreenPixels, 0) {}

SdlHost::~SdlHost() {
  CloseWindow();
  speaker_.reset();
  if (sdlUp_) SDL_Quit();
  ReleaseEndSignals();
}

void SdlHost::Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) {
  pixels_ = pixels;
  keyboard_ = &keys;
}

void SdlHost::OpenDisplay() {
  if (window_ != nullptr || displayGone_) return;
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  const bool desktopKnown = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const int fits = WholeScaleThatFits(usable.w, usable.h);
  int scale = options_.scale > 0 ? options_.scale : fits;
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
  if (software && unset("SDL_FRAMEBUFFER_ACCELERATION"))
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Made for OpenGL from the start, SDL's default renderer need not replace the window (a
  // new one appearing under the user's and the tests' eyes).
  if (!software && unset("SDL_RENDER_DRIVER")) window_ = create(flags | SDL_WINDOW_OPENGL);
  if (window_ == nullptr) window_ = create(flags);
  if (window_ != nullptr)
    renderer_ = SDL_CreateRenderer(window_, -1, software ? SDL_RENDERER_SOFTWARE : 0);
  // OpenGL that turns out to be software after all (a graphics device the X server does not
  // use, as under Xvfb on a machine with a card).
  if (!software && renderer_ != nullptr && RasterisesInSoftware(renderer_) &&
      unset("SDL_RENDER_DRIVER")) {
    // OpenGL without a graphics card costs a core's worth of threads for each full frame;
    // SDL's own renderer on the system's framebuffer redraws only what changed.
    SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ != nullptr) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    partialUpdates_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    texture_ = SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  }
  if (texture_ == nullptr) {
    const std::string why = SDL_GetError();
    CloseWindow();
    throw DisplayUnavailable("cannot open the window (" + why + ")");
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
  ReportLostDisplay(window_, "karvellon");
  ownFullScreen_ = !WindowManagerRuns(window_);
  if (options_.fullScreen) SetFullScreen(true);
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    frameInterval_ = kNanosPerSecond / mode.refresh_rate;
  }
  SDL_StartTextInput();
  textureStale_ = true;
  // The window maps at the next sync, with the first drawing in it: one picture at the map,
  // not a black one first.
}

void SdlHost::ShowWindow() {
  if (windowShown_) return;
  SDL_ShowWindow(window_);
  windowShown_ = true;
}

void SdlHost::CloseWindow() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  windowShown_ = false;
  openedAt_ = -1;
  iconSet_ = false;
}

void SdlHost::RestoreDisplay() {
  if (displayGone_) return;
  // The next show takes over the window and the sound as they are.
  if (options_.loop && !EndAsked()) return;
  displayGone_ = true;
  CloseWindow();
  // The silence just queued fades out; let it play before the device goes.
  if (speaker_) speaker_->Drain();
  speaker_.reset();
  if (sdlUp_) SDL_Quit();
  sdlUp_ = false;
}

bool SdlHost::EndAsked() const {
  return endRequested_ || gEndSignal != 0;
}

void SdlHost::StartAgain() {
  // The new show's virtual time starts at 0 again: tie it to the wall clock afresh.
  pacer_ = WallPacer{};
  redraw_ = true;
}

Nanos SdlHost::Sync(Nanos now) {
  // Until the window maps there is nothing to see or hear, so the program's first steps run
  // unpaced and the window comes up at once; the wall clock is tied on at the map.
  bool mappedNow = false;
  if (window_ != nullptr && !windowShown_) {
    // The window maps with the first drawing in it rather than black (or, should nothing be
    // drawn, a sync step after the mode switch).
    if (openedAt_ < 0) openedAt_ = now;
    if (now - openedAt_ >= kSyncStep || PictureChanged()) {
      drawnShown_ = Present(true);
      if (drawnShown_) nextFrame_ = SteadyNow() + frameInterval_;
      mappedNow = true;
    }
  }
  const bool shown = windowShown_ || displayGone_;
  Nanos wait = shown ? pacer_.Pace(now, SteadyNow()) : 0;
  while (wait > 0 && gEndSignal == 0) {
    const Nanos slice = std::min<Nanos>(wait, 20'000'000);
    std::this_thread::sleep_for(std::chrono::nanoseconds(slice));
    wait -= slice;
  }
  if (windowShown_) {
    PumpEvents();
    const Nanos wall = SteadyNow();
    if (titleNoticeEnd_ != 0 && wall >= titleNoticeEnd_) {
      SDL_SetWindowTitle(window_, kWindowTitle);
      titleNoticeEnd_ = 0;
    }
    HidePointerAtRest(wall);
    // The events of the map (shown, exposed) ask for the whole picture again: at the next sync.
    if (!mappedNow && (redraw_ || wall >= nextFrame_)) {
      // The frames' pace starts with the first one that shows something drawn: until then
      // every sync looks, so the first drawing is on screen at once.
      drawnShown_ = Present(redraw_);
      if (drawnShown_) nextFrame_ = wall + frameInterval_;
    }
    // The icon is drawn once the first picture is out, which it would only have held up.
    if (drawnShown_) SetIcon();
  }
  if (gEndSignal != 0) endRequested_ = true;
  if (endRequested_ && !displayGone_) throw EndRequested{};
  // Each wake-up of the process shows one frame: the next call comes when the next frame is
  // due (at once while nothing drawn has been shown yet), and at least every sync step.
  Nanos next = now + kSyncStep;
  if (window_ != nullptr) {
    const Nanos frameDue = now + (nextFrame_ - pacer_.WallFor(now));
    next = std::clamp(frameDue, now + kMinSyncStep, next);
  }
  return next;
}

void SdlHost::KeyWanted(Nanos /*now*/) {
  if (window_ == nullptr) return;
  Present(redraw_ || !windowShown_);
  SetIcon();
}

void SdlHost::PlayTone(const Tone& tone) {
  if (speaker_) speaker_->Play(pacer_.WallFor(tone.start), pacer_.WallFor(tone.end), tone.hz);
}

void SdlHost::Silence(Nanos at) {
  if (speaker_) speaker_->Silence(pacer_.WallFor(at));
}

void SdlHost::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        endRequested_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) endRequested_ = true;
        // Anything else (exposed, resized, shown, restored) may have spoilt what is shown.
        redraw_ = true;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        switch (keys_.KeyDown(key.sym, key.mod, event.key.repeat != 0)) {
          case WindowKey::kToggleFullScreen:
            ToggleFullScreen();
            break;
          case WindowKey::kSavePicture:
            SavePicture();
            break;
          case WindowKey::kNone:
            break;
        }
        break;
      }
      case SDL_TEXTINPUT:
        keys_.TextInput(event.text.text);
        break;
      case SDL_MOUSEMOTION:
        pointerMoved_ = SteadyNow();
        if (!pointerShown_) {
          SDL_ShowCursor(SDL_ENABLE);
          pointerShown_ = true;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        textureStale_ = true;
        redraw_ = true;
        break;
      default:
        break;
    }
  }
  keys_.Flush();
}

bool SdlHost::PictureChanged() const {
  return pixels_.size() == shown_.size() &&
         std::memcmp(pixels_.data(), shown_.data(), shown_.size()) != 0;
}

void SdlHost::ConvertRect(const PictureRect& rect) {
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

bool SdlHost::Present(bool force) {
  if (pixels_.size() != shown_.size()) return false;
  std::vector<PictureRect> changed = ChangedRects(pixels_, shown_);
  const bool drew = !changed.empty();
  if (textureStale_) changed.assign(1, PictureRect{0, 0, kScreenWidth, kScreenHeight});
  if (changed.empty() && !force) return drawnShown_;
  for (const PictureRect& rect : changed) ConvertRect(rect);

  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PictureRect place = FitPicture(width, height);
  const int scale = place.w / kScreenWidth;
  if (partialUpdates_ && windowShown_ && !force && !textureStale_ &&
      scale * kScreenWidth == place.w) {
    // The software renderer draws into the window's own surface and keeps it: scale and copy
    // only the rectangles that changed, and send only those to the display.
    std::vector<SDL_Rect> sent;
    for (const PictureRect& rect : changed) {
      const SDL_Rect from{rect.x, rect.y, rect.w, rect.h};
      const SDL_Rect to{place.x + rect.x * scale, place.y + rect.y * scale, rect.w * scale,
                        rect.h * scale};
      SDL_RenderCopy(renderer_, texture_, &from, &to);
      sent.push_back(to);
    }
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  } else {
    const bool mapping = !windowShown_;
    // A renderer with buffers of its own draws nothing that shows into an unmapped window.
    if (mapping && !partialUpdates_) ShowWindow();
    const SDL_Rect target{place.x, place.y, place.w, place.h};
    // Black bars where the picture leaves room; the software renderer's surface needs no
    // clearing where the picture covers it all.
    if (!partialUpdates_ || place.x != 0 || place.y != 0 || place.w != width || place.h != height) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    if (mapping) {
      // The software renderer's target is the window's own surface, which holds its picture
      // while the window is unmapped too: drawn before the map, sent right after it.
      SDL_RenderFlush(renderer_);
      ShowWindow();
    }
    SDL_RenderPresent(renderer_);
  }
  textureStale_ = false;
  redraw_ = false;
  // Whether the picture shown is one the program drew, not the black of a mode just set.
  return drew || drawnShown_;
}

void SdlHost::ToggleFullScreen() {
  SetFullScreen(!fullScreen_);
}

void SdlHost::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  if (!ownFullScreen_) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else if (on) {
    // Without a window manager nobody answers a request for full screen (SDL would draw for
    // the display's size into a window of the old one): the window covers the display itself.
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    SDL_Rect bounds{0, 0, windowedW_, windowedH_};
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowedW_, windowedH_);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  }
  fullScreen_ = on;
  pointerMoved_ = SteadyNow();
  if (!on && !pointerShown_) {
    SDL_ShowCursor(SDL_ENABLE);
    pointerShown_ = true;
  }
  redraw_ = true;
}

void SdlHost::HidePointerAtRest(Nanos wall) {
  if (!fullScreen_ || !pointerShown_ || wall - pointerMoved_ < kPointerRest) return;
  SDL_ShowCursor(SDL_DISABLE);
  pointerShown_ = false;
}

void SdlHost::SetIcon() {
  if (iconSet_ || !options_.drawIcon) return;
  iconSet_ = true;
  IconPixels pixels = options_.drawIcon();
  const int size = pixels.size;
  if (size <= 0 || pixels.rgba.size() != static_cast<size_t>(size) * size * 4) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), size, size, 32,
                                                         size * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;  // a window without its icon still shows the show
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void SdlHost::SavePicture() {
  std::string path = PicturePath(PicturesFolder(), std::time(nullptr));
  std::error_code ignored;
  if (const auto absolute = std::filesystem::absolute(path, ignored); !ignored) {
    path = absolute.string();
  }
  const std::string error = WriteIndexedPng(path, pixels_, kScreenWidth, kScreenHeight);
  std::string notice;
  if (error.empty()) {
    std::fprintf(stderr, "karvellon: saved the screen as %s\n", path.c_str());
    notice = "saved " + path;
  } else {
    std::fprintf(stderr, "karvellon: %s\n", error.c_str());
    notice = "could not save the picture: " + error;
  }
  SDL_SetWindowTitle(window_, (std::string(kWindowTitle) + " - " + notice).c_str());
  titleNoticeEnd_ = SteadyNow() + kTitleNoticeTime;
}

}  // namespace karvellon
