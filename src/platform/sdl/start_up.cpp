#include "platform/sdl/start_up.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/sdl/display_probe.hpp"

namespace karvellon {

namespace {

volatile std::sig_atomic_t gEndSignal = 0;

extern "C" void OnEndSignal(int /*signal*/) {
  gEndSignal = 1;
}

struct sigaction gFormerInt {};
struct sigaction gFormerTerm {};
bool gCatching = false;

// SDL falls back to these when there is no real display; they show nothing to anyone.
bool ShowsNothing(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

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
  DefaultEnvironment(const char* name, const char* value) : name_(name), ours_(Unset(name)) {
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
  if (!Unset("DBUS_SESSION_BUS_ADDRESS")) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return true;
  std::error_code error;
  return !std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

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

bool EndSignalArrived() {
  return gEndSignal != 0;
}

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

bool StartVideo(std::string& why) {
  // The program ends through its own path on these signals, not through SDL's quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a runtime folder or a socket named there is no Wayland to reach, and trying
  // only prints a complaint of its own.
  if (Unset("SDL_VIDEODRIVER") && Unset("WAYLAND_DISPLAY") && Unset("XDG_RUNTIME_DIR")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
  }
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
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (ShowsNothing(driver) && Unset("SDL_VIDEODRIVER"))) {
    why = WhyNoDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), {});
    return false;
  }
  return true;
}

std::unique_ptr<SpeakerDevice> StartSound() {
  std::string silent;
  std::unique_ptr<SpeakerDevice> speaker;
  {
    // The sound libraries underneath write their own lines when there is no card; the
    // one line below says it all.
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      silent = SDL_GetError();
    } else {
      speaker = SpeakerDevice::Open(silent);
    }
  }
  if (!speaker) {
    std::fprintf(stderr, "karvellon: no sound device (%s); running silently\n", silent.c_str());
  }
  return speaker;
}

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

}  // namespace karvellon
