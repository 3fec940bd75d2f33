// Asks the X server what a person at the screen would see of two things the window program
// looks after: the mouse pointer and the screen saver.
// Usage: e2e-x-probe pointer   prints "shown" or "hidden" (the pointer's image now)
//        e2e-x-probe saver     prints "on" (the saver shows), "off" (it comes on once the
//                              screen has been idle long enough), "held" (idle for longer than
//                              that, a second to spare, and still off: a client holds it off)
//                              or "disabled" (no time set)
// Exit 1 when the display or its extension cannot answer.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "pointer") != 0 && std::strcmp(argv[1], "saver") != 0)) {
    std::fputs("usage: e2e-x-probe pointer|saver\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("e2e-x-probe: cannot open the display\n", stderr);
    return 1;
  }
  const int status = std::strcmp(argv[1], "pointer") == 0 ? Pointer(display) : Saver(display);
  XCloseDisplay(display);
  return status;
}
