// What the window needs from the X server beneath SDL: whether a window manager is there to
// make a window full screen, and the program's own last words when the connection is lost.
// Does nothing on a video driver other than X11.
#pragma once

struct SDL_Window;

namespace karvellon {

// Whether a window manager runs on the window's screen (one holds the screen's WM_Sn selection
// or names itself on the root window). True where the driver is not X11: full screen is then
// the driver's own business.
bool WindowManagerRuns(SDL_Window* window);

// From now on a lost connection to the window's X display ends the program with
// "PROGRAM: lost the X display 'NAME'" and status 1, instead of Xlib's own lines.
void ReportLostDisplay(SDL_Window* window, const char* program);

}  // namespace karvellon
