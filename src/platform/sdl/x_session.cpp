#include "platform/sdl/x_session.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>

namespace karvellon {

namespace {

Display* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return nullptr;
  if (info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

const char* gProgram = "karvellon";

// Xlib calls this once the connection is gone, and ends the process with its own lines if it
// returns; so it says what happened in one line and ends here.
extern "C" int OnLostDisplay(Display* display) {
  std::string line = std::string(gProgram) + ": lost the X display '" +
                     (display != nullptr ? DisplayString(display) : "") + "'\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

unsigned long gWatchedWindow = 0;
XErrorHandler gFormerErrorHandler = nullptr;

// Xlib calls this for every error the server sends back. A handed-over window that has gone
// answers any request about it or drawing into it with one of these two, naming it.
extern "C" int OnXError(Display* display, XErrorEvent* error) {
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (gWatchedWindow != 0 && gone && error->resourceid == gWatchedWindow) {
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%s: the window 0x%lx has gone\n", gProgram,
                                     gWatchedWindow);
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    _exit(1);
  }
  return gFormerErrorHandler != nullptr ? gFormerErrorHandler(display, error) : 0;
}

}  // namespace

std::optional<unsigned long> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || id == 0)
    return std::nullopt;
  // X ids are 29 bits.
  if (id > 0x1FFFFFFFUL) return std::nullopt;
  return id;
}

unsigned long RootWindowId() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  const unsigned long root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

void ReportLostWindow(SDL_Window* window, unsigned long id, const char* program) {
  if (XDisplayOf(window) == nullptr) return;
  gProgram = program;
  gWatchedWindow = id;
  XErrorHandler former = XSetErrorHandler(&OnXError);
  if (former != &OnXError) gFormerErrorHandler = former;
}

void LookForWindow(SDL_Window* window) {
  Display* display = XDisplayOf(window);
  if (display == nullptr || gWatchedWindow == 0) return;
  XWindowAttributes attributes;
  XGetWindowAttributes(display, gWatchedWindow, &attributes);
}

bool WindowManagerRuns(SDL_Window* window) {
  Display* display = XDisplayOf(window);
  if (display == nullptr) return true;
  const int screen = DefaultScreen(display);
  const std::string selection = "WM_S" + std::to_string(screen);
  const Atom wmSelection = XInternAtom(display, selection.c_str(), False);
  if (XGetSelectionOwner(display, wmSelection) != None) return true;
  // A window manager of the newer conventions that takes no selection still names its window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display, RootWindow(display, screen), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &count, &after, &data);
  const bool named = got == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return named;
}

void ReportLostDisplay(SDL_Window* window, const char* program) {
  if (XDisplayOf(window) == nullptr) return;
  gProgram = program;
  XSetIOErrorHandler(&OnLostDisplay);
}

}  // namespace karvellon
