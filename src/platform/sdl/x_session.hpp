// What the window needs from the X server beneath SDL: whether a window manager is there to
// make a window full screen, the windows a screen saver draws on, and the program's own last
// words when the connection or a handed-over window is lost. Does nothing on a video driver
// other than X11.
#pragma once

#include <optional>
#include <string_view>

struct SDL_Window;

namespace karvellon {

// Whether a window manager runs on the window's screen (one holds the screen's WM_Sn selection
// or names itself on the root window). True where the driver is not X11: full screen is then
// the driver's own business.
bool WindowManagerRuns(SDL_Window* window);

// From now on a lost connection to the window's X display ends the program with
// "PROGRAM: lost the X display 'NAME'" and status 1, instead of Xlib's own lines.
void ReportLostDisplay(SDL_Window* window, const char* program);

// An X window's id as screen savers pass it: decimal, or hexadecimal after "0x"; nothing when
// it is not one (or is 0).
std::optional<unsigned long> ParseWindowId(std::string_view text);

// The default screen's root window on the display DISPLAY names; 0 when it cannot be reached.
unsigned long RootWindowId();

// From now on, when the window (handed to the program, not its own) is found gone, the
// program ends with "PROGRAM: the window 0xID has gone" and status 1. Looking makes a round
// trip to the X server: LookForWindow asks whether it is still there.
void ReportLostWindow(SDL_Window* window, unsigned long id, const char* program);
void LookForWindow(SDL_Window* window);

}  // namespace karvellon
