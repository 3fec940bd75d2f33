// Asks the X server what a person at the screen would see of two things the window program
// looks after: the mouse pointer and the screen saver.
// Usage: e2e-x-probe pointer   prints "shown" or "hidden" (the pointer's image now)
//        e2e-x-probe saver     prints "on" (the saver shows), "off" (it comes on once the
//                              screen has been idle long enough), "held" (idle for longer than
//                              that, a second to spare, and still off: a client holds it off)
//                              or "disabled" (no time set)
//        e2e-x-probe first-frame NAME
//                              waits for a window named NAME to map, then for its first
//                              picture that is not all black; prints both moments as
//                              seconds of CLOCK_MONOTONIC, "MAPPED DRAWN"
//        e2e-x-probe window W H    makes a black window of W x H, as a screen saver makes one
//                              for the program it starts, maps it, prints its id ("0x...")
//                              and keeps it until the probe is ended
// Exit 1 when the display or its extension cannot answer.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

int Pointer(Display* display) {
  int event = 0;
  int error = 0;
  if (!XFixesQueryExtension(display, &event, &error)) return 1;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return 1;
  bool seen = false;
  for (int i = 0; i < image->width * image->height; ++i)
    if ((image->pixels[i] >> 24) != 0) seen = true;
  XFree(image);
  std::puts(seen ? "shown" : "hidden");
  return 0;
}

int Saver(Display* display) {
  int event = 0;
  int error = 0;
  if (!XScreenSaverQueryExtension(display, &event, &error)) return 1;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return 1;
  const Status got = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
  const int state = info->state;
  const unsigned long idleMs = info->idle;
  XFree(info);
  if (got == 0) return 1;
  int timeout = 0;
  int interval = 0;
  int blanking = 0;
  int exposures = 0;
  XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
  const char* word = "disabled";
  if (state == ScreenSaverOn) {
    word = "on";
  } else if (state == ScreenSaverOff) {
    const bool overdue = idleMs >= static_cast<unsigned long>(timeout) * 1000 + 1000;
    word = overdue ? "held" : "off";
  }
  std::puts(word);
  return 0;
}

double Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool Named(Display* display, Window window, std::string_view name) {
  char* title = nullptr;
  if (XFetchName(display, window, &title) == 0 || title == nullptr) return false;
  const bool same = name == title;
  XFree(title);
  return same;
}

// Any pixel of the window's picture now that is not black.
bool Drawn(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool drawn = false;
  for (int y = 0; y < image->height && !drawn; ++y)
    for (int x = 0; x < image->width && !drawn; ++x)
      drawn = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return drawn;
}

int FirstFrame(Display* display, std::string_view name) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  Window window = None;
  double mapped = 0;
  while (window == None) {
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == MapNotify && Named(display, event.xmap.window, name)) {
      mapped = Monotonic();
      window = event.xmap.window;
    }
  }
  while (!Drawn(display, window)) {
  }
  std::printf("%.6f %.6f\n", mapped, Monotonic());
  return 0;
}

int MakeWindow(Display* display, int width, int height) {
  if (width <= 0 || height <= 0) return 2;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(
      display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
      static_cast<unsigned>(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, window, "e2e saver window");
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  // The window goes with the connection, when the probe is ended.
  for (;;) {
    XEvent event{};
    XNextEvent(display, &event);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  const bool known = (argc == 2 && (mode == "pointer" || mode == "saver")) ||
                     (argc == 3 && mode == "first-frame") || (argc == 4 && mode == "window");
  if (!known) {
    std::fputs("usage: e2e-x-probe pointer|saver|first-frame NAME|window W H\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("e2e-x-probe: cannot open the display\n", stderr);
    return 1;
  }
  int status = 0;
  if (mode == "pointer") {
    status = Pointer(display);
  } else if (mode == "saver") {
    status = Saver(display);
  } else if (mode == "window") {
    status = MakeWindow(display, std::atoi(argv[2]), std::atoi(argv[3]));
  } else {
    status = FirstFrame(display, argv[2]);
  }
  XCloseDisplay(display);
  return status;
}
