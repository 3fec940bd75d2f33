#include "platform/sdl/x_session.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <unistd.h>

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

}  // namespace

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
