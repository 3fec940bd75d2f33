// Why no window could be opened, in the system's own words: the X display that DISPLAY names is
// reached at its socket and asked for a connection, and what failed is what the message says.
// Knows nothing of SDL; the window host adds SDL's own error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karvellon {

// Where an X display listens: a local socket (the abstract one first, then the file), or a
// TCP port on a host.
struct XEndpoint {
  std::string socketPath;  // local: /tmp/.X11-unix/XN; empty for TCP
  std::string host;        // TCP only
  int port = 0;            // TCP only
  friend bool operator==(const XEndpoint&, const XEndpoint&) = default;
};

// DISPLAY as X writes it, "[PROTOCOL/][HOST]:N[.S]"; nothing when it is not of that form.
std::optional<XEndpoint> ParseXDisplay(std::string_view display);

// Connects to the endpoint and asks for a connection without credentials. Empty when the
// server accepts; otherwise what went wrong: the system's reason for the socket, or the
// server's own reason for refusing.
std::string ProbeXEndpoint(const XEndpoint& endpoint);

// The reason to give when SDL found no display to use, from DISPLAY and WAYLAND_DISPLAY and
// the probe above; `sdlError` is what SDL said (may be empty).
std::string WhyNoDisplay(const char* display, const char* waylandDisplay,
                         std::string_view sdlError);

}  // namespace karvellon
