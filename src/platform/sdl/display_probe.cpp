#include "platform/sdl/display_probe.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace karvellon {

namespace {

// A server that takes longer than this to answer is as good as none for a window.
constexpr int kAnswerMillis = 5000;

std::string SystemReason(int error) {
  return std::strerror(error);
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for `events` on the socket; false (errno set) on a timeout or failure.
bool Await(int fd, short events) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = poll(&entry, 1, kAnswerMillis);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) errno = ETIMEDOUT;
  return ready > 0;
}

// Non-blocking connect bounded by the answer time; 0 or the errno.
int ConnectWithin(int fd, const sockaddr* address, socklen_t length) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS) return errno;  // for a local socket EAGAIN is a full backlog
  if (!Await(fd, POLLOUT)) return errno;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

// Reads exactly `out.size()` bytes; false on EOF, a failure or a timeout (errno 0 for EOF).
bool ReadAll(int fd, std::span<uint8_t> out) {
  size_t got = 0;
  while (got < out.size()) {
    if (!Await(fd, POLLIN)) return false;
    const ssize_t n = recv(fd, out.data() + got, out.size() - got, 0);
    if (n == 0) errno = 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

std::string Printable(std::span<const uint8_t> bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    if (byte == 0) break;  // the reason is padded with NULs to a multiple of four
    if (byte == '\n' || byte == '\r' || byte == '\t') {
      text += ' ';
    } else {
      text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The opening exchange of the X protocol, without credentials: empty when the server accepts.
std::string AskForConnection(int fd, const std::string& where) {
  // Byte order 'l' (little-endian numbers), protocol 11.0, no authorisation name or data.
  constexpr std::array<uint8_t, 12> kSetup{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (send(fd, kSetup.data(), kSetup.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kSetup.size()))
    return where + ": " + SystemReason(errno);
  std::array<uint8_t, 8> head{};
  if (!ReadAll(fd, head)) {
    if (errno == 0) return "the X server at " + where + " closed the connection without answering";
    return where + ": " + SystemReason(errno);
  }
  enum : uint8_t { kFailed = 0, kSuccess = 1, kAuthenticate = 2 };
  if (head[0] == kSuccess) return {};
  const size_t extra = static_cast<size_t>(head[6] | (head[7] << 8)) * 4;
  std::vector<uint8_t> rest(extra);
  if (!ReadAll(fd, rest)) rest.clear();
  // A refusal carries its reason's length in the second byte; a demand to authenticate carries
  // the reason as all its data.
  const size_t length = head[0] == kFailed ? std::min<size_t>(head[1], rest.size()) : rest.size();
  const std::string reason = Printable(std::span(rest).first(length));
  return "the X server at " + where + " refused the connection" +
         (reason.empty() ? std::string() : ": " + reason);
}

std::string ProbeLocal(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() + 1 >= sizeof address.sun_path) return path + ": " + SystemReason(ENAMETOOLONG);
  // Linux servers also listen on an abstract socket of the same name, which outlives a removed
  // file; clients try it first, and so does this.
  std::memcpy(address.sun_path + 1, path.data(), path.size());
  const auto abstractLength =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  {
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return "socket: " + SystemReason(errno);
    const int error =
        ConnectWithin(socket.fd(), reinterpret_cast<const sockaddr*>(&address), abstractLength);
    if (error == 0) return AskForConnection(socket.fd(), path);
  }
  std::memset(address.sun_path, 0, sizeof address.sun_path);
  std::memcpy(address.sun_path, path.data(), path.size());
  const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return "socket: " + SystemReason(errno);
  const int error =
      ConnectWithin(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (error != 0) return path + ": " + SystemReason(error);
  return AskForConnection(socket.fd(), path);
}

std::string ProbeTcp(const std::string& host, int port) {
  const std::string where = host + " port " + std::to_string(port);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) return host + ": " + gai_strerror(lookup);
  std::string problem;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const Socket socket(::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol));
    if (socket.fd() < 0) {
      problem = "socket: " + SystemReason(errno);
      continue;
    }
    const int error = ConnectWithin(socket.fd(), at->ai_addr, at->ai_addrlen);
    if (error != 0) {
      problem = where + ": " + SystemReason(error);
      continue;
    }
    problem = AskForConnection(socket.fd(), where);
    break;
  }
  freeaddrinfo(found);
  return problem;
}

bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<XEndpoint> ParseXDisplay(std::string_view display) {
  std::string_view protocol;
  if (const size_t slash = display.find('/'); slash != std::string_view::npos) {
    protocol = display.substr(0, slash);
    display.remove_prefix(slash + 1);
  }
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = display.substr(0, colon);
  std::string_view number = display.substr(colon + 1);
  if (const size_t dot = number.find('.'); dot != std::string_view::npos)
    number = number.substr(0, dot);
  int n = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
  if (error != std::errc() || end != number.data() + number.size() || n < 0 || n > 59535)
    return std::nullopt;
  // "host::N" is DECnet, which nothing speaks any more.
  if (host.ends_with(':')) return std::nullopt;
  const bool local = protocol == "unix" || protocol == "local" ||
                     (protocol.empty() && (host.empty() || host == "unix"));
  if (local) return XEndpoint{"/tmp/.X11-unix/X" + std::to_string(n), {}, 0};
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "localhost";
  return XEndpoint{{}, std::string(host), 6000 + n};
}

std::string ProbeXEndpoint(const XEndpoint& endpoint) {
  if (!endpoint.socketPath.empty()) return ProbeLocal(endpoint.socketPath);
  return ProbeTcp(endpoint.host, endpoint.port);
}

std::string WhyNoDisplay(const char* display, const char* waylandDisplay,
                         std::string_view sdlError) {
  const std::string sdlSays = sdlError.empty() ? std::string() : " (" + std::string(sdlError) + ")";
  if (Set(display)) {
    const std::string named = "the X display '" + std::string(display) + "'";
    const std::optional<XEndpoint> endpoint = ParseXDisplay(display);
    if (!endpoint) return "DISPLAY='" + std::string(display) + "' names no X display";
    const std::string problem = ProbeXEndpoint(*endpoint);
    if (!problem.empty()) return "cannot reach " + named + ": " + problem;
    return named + " answers, but SDL could not open it" + sdlSays;
  }
  if (Set(waylandDisplay))
    return "SDL could not open the Wayland display '" + std::string(waylandDisplay) + "'" + sdlSays;
  return "no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set" + sdlSays;
}

}  // namespace karvellon
